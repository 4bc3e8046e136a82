#include "platform/file_read.h"

#include <fstream>

namespace vantrel::platform {

bool OpensForReading(const std::string &path, std::uintmax_t maxBytes) {
  return ReadableRegularFile(path, maxBytes) && std::ifstream(path, std::ios::binary).is_open();
}

bool ReadFileWhole(const std::string &path, std::string &bytes, std::uintmax_t maxBytes) {
  bytes.clear();
  if (!ReadableRegularFile(path, maxBytes)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  char chunk[64 * 1024];
  // istream::read turns a failing read into badbit instead of an exception;
  // that is not an empty file.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes) break;
  }
  if (in.bad() || bytes.size() > maxBytes) {
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace vantrel::platform
