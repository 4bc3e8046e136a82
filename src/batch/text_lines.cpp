#include "batch/text_lines.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace vantrel {

std::vector<std::string> SplitTextLines(const std::string &bytes, std::size_t maxChars) {
  std::vector<std::string> lines;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || maxChars == 0) {
      lines.emplace_back(line);
      continue;
    }
    for (std::size_t at = 0; at < line.size(); at += maxChars) {
      lines.emplace_back(line.substr(at, maxChars));
    }
  }
  return lines;
}

bool IsSkippedLine(const std::string &line) { return line.empty() || line.starts_with('#'); }

bool ReadTextLines(const char *path, std::size_t maxChars, std::vector<std::string> &lines) {
  if (!path) return false;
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
