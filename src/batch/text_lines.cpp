#include "batch/text_lines.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/file_read.h"
#include "protocol/line_reader.h"

namespace vantrel {

std::vector<std::string> SplitTextLines(const std::string &bytes, std::size_t maxChars) {
  std::vector<std::string> lines;
  auto take = [&](std::string_view line) {
    if (line.empty() || maxChars == 0) {
      lines.emplace_back(line);
      return;
    }
    for (std::size_t at = 0; at < line.size(); at += maxChars) {
      lines.emplace_back(line.substr(at, maxChars));
    }
  };
  LfLineReader reader(kUnboundedLine);
  reader.Feed(bytes);
  std::string line;
  while (reader.Next(line)) take(line);
  // A last line without a line end keeps whatever it ends with, a CR too.
  std::string last = reader.TakeRaw();
  if (!last.empty()) take(last);
  return lines;
}

bool IsSkippedLine(const std::string &line) { return line.empty() || line.starts_with('#'); }

bool ReadTextLines(const char *path, std::size_t maxChars, std::vector<std::string> &lines) {
  if (!path || !platform::ReadableRegularFile(path)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure &) {
    return false;  // a folder opens but cannot be read, nor can a failing device
  }
  lines = SplitTextLines(bytes, maxChars);
  return true;
}

}  // namespace vantrel
