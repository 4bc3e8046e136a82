#include "batch/command_file_convert.h"

#include <vector>

#include "platform/file_read.h"
#include "protocol/line_reader.h"

namespace vantrel {

namespace {

bool ConvertBlock(const ItemList &block, const std::vector<std::string_view> &lines,
                  const CommandFileSteps &steps, std::string &out) {
  const std::size_t before = out.size();
  out += "DWL\tPLU\t\n";
  int32_t r = 0;
  for (std::string_view line : lines) {
    PluRecord record;
    steps.init(record);
    if (!steps.run(block, line, r, record)) continue;
    if (record.Number < kMinItemNumber || record.Number > kMaxItemNumber) continue;
    if (steps.travels && !steps.travels(record)) {
      out.resize(before);
      return false;
    }
    out += steps.recordLine(record);
    out += '\n';
    ++r;
  }
  out += "END\tPLU\t\n";
  return true;
}

}  // namespace

bool CommandFileReadable(const std::string &path) { return platform::OpensForReading(path); }

// The file is read once for all its blocks; its empty lines carry nothing.
bool ConvertCommandFile(std::string_view format, const std::string &path,
                        const CommandFileSteps &steps, std::string &out) {
  std::string bytes;
  platform::ReadFileWhole(path, bytes);
  std::vector<std::string_view> lines;
  // Line ends are LF; a CR before it (a file written with CR LF) goes too,
  // as a text-mode read would drop it.
  ForEachStreamLine(bytes, [&](std::string_view line) {
    if (!line.empty()) lines.push_back(line);
  });
  for (const ItemList &block : PluBlocks(format)) {
    if (!ConvertBlock(block, lines, steps, out)) return false;
  }
  return true;
}

}  // namespace vantrel
