#include "batch/text_lines.h"

#include <string_view>

#include "platform/file_read.h"
#include "protocol/line_reader.h"

namespace vantrel {

// A last line without a line end keeps whatever it ends with, a CR too.
std::vector<std::string> SplitTextLines(const std::string &bytes, std::size_t maxChars) {
  std::vector<std::string> lines;
  ForEachTextLine(bytes, [&](const TextLine &text) {
    std::string_view line = text.text;
    if (line.empty() || maxChars == 0) {
      lines.emplace_back(line);
      return;
    }
    for (std::size_t at = 0; at < line.size(); at += maxChars) {
      lines.emplace_back(line.substr(at, maxChars));
    }
  });
  return lines;
}

bool IsSkippedLine(const std::string &line) { return line.empty() || line.starts_with('#'); }

bool ReadTextLines(const char *path, std::size_t maxChars, std::vector<std::string> &lines) {
  std::string bytes;
  if (!path || !platform::ReadFileWhole(path, bytes)) return false;
  lines = SplitTextLines(bytes, maxChars);
  return true;
}

}  // namespace vantrel
