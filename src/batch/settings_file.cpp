#include "batch/settings_file.h"

#include "platform/file_read.h"
#include "protocol/codec.h"
#include "protocol/line_reader.h"
#include "resources/interface_strings.h"

namespace vantrel {

namespace {

// A line is read as a bounded line read gives it: up to and including the
// next LF, or this many bytes, whichever comes first, so the rest of a
// longer line is read as a line of its own.
constexpr std::size_t kMaxLineBytes = 2047;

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
  ForEachTextLine(text, [&](const TextLine &line) {
    const std::string_view raw = line.Raw();
    for (std::size_t at = 0; at < raw.size(); at += kMaxLineBytes) {
      ApplyLine(settings, TrimLineEnd(raw.substr(at, kMaxLineBytes)));
    }
  });
}

// A file that cannot be read, a folder of that name too, leaves the
// defaults.
BatchSettings ReadBatchSettings(const std::string &path) {
  BatchSettings settings;
  std::string text;
  if (path.empty() || !platform::ReadFileWhole(path, text)) return settings;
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
