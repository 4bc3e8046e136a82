#include "batch/settings_file.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "platform/file_read.h"
#include "protocol/codec.h"
#include "ui/interface_strings.h"

namespace vantrel {

namespace {

constexpr std::size_t kMaxLineBytes = 2047;

// The next line as a bounded line read gives it: up to and including the
// next LF, or kMaxLineBytes bytes, whichever comes first.
std::string_view NextLine(std::string_view text, std::size_t &pos) {
  std::size_t start = pos;
  while (pos < text.size() && pos - start < kMaxLineBytes) {
    if (text[pos++] == '\n') break;
  }
  return text.substr(start, pos - start);
}

// A line is a C text: a zero byte ends it, and its line end is looked
// for before that byte.
std::string_view TrimLineEnd(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  for (int i = 0; i < 2 && !line.empty(); ++i) {
    char last = line.back();
    if (last != '\r' && last != '\n') break;
    line.remove_suffix(1);
  }
  return line;
}

void ApplyLine(BatchSettings &s, std::string_view line) {
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view value = line.substr(eq + 1);
  if (line.starts_with("TxFile=")) {
    s.txFile = value;
  } else if (line.starts_with("TxFormat=")) {
    s.txFormat = value;
  } else if (line.starts_with("TCPDevice=")) {
    s.tcpDevice = value;
  } else if (line.starts_with("TCPList=")) {
    s.tcpList = value;
  } else if (line.starts_with("UDPSearch=")) {
    s.udpSearch = ReadDecimal(value, 0);
  } else if (line.starts_with("AutoClose=")) {
    s.autoClose = ReadDecimal(value, 0);
  }
}

}  // namespace

void ApplyBatchSettings(BatchSettings &settings, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) ApplyLine(settings, TrimLineEnd(NextLine(text, pos)));
}

BatchSettings ReadBatchSettings(const std::string &path) {
  BatchSettings settings;
  if (path.empty() || !platform::ReadableRegularFile(path)) return settings;
  std::ifstream in(path, std::ios::binary);
  if (!in) return settings;
  std::string text;
  // A folder of that name opens but fails its first read; like a file that
  // cannot be opened, it leaves the defaults.
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception &) {
    return settings;
  }
  ApplyBatchSettings(settings, text);
  return settings;
}

BatchSettings ReadBatchSettings() { return ReadBatchSettings(BatchSettingsPath()); }

namespace {

std::string &TheBatchSettingsPath() {
  static std::string path;
  return path;
}

}  // namespace

void LoadBatchSettingsPath(std::string_view libraryPath) {
  TheBatchSettingsPath() = libraryPath.empty() ? std::string() : SiblingPath(libraryPath, ".ini");
}

const std::string &BatchSettingsPath() { return TheBatchSettingsPath(); }

}  // namespace vantrel
