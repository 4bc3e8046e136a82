#include "batch/command_file_convert.h"

#include <filesystem>
#include <fstream>

#include "platform/file_read.h"

namespace vantrel {

namespace {

// Line ends are LF; a CR before it (a file written with CR LF) goes too,
// as a text-mode read would drop it.
bool NextLine(std::istream &in, std::string &line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool ConvertBlock(const ItemList &block, const std::string &path, const CommandFileSteps &steps,
                  std::string &out) {
  const std::size_t before = out.size();
  out += "DWL\tPLU\t\n";
  std::ifstream in;
  if (platform::ReadableRegularFile(path)) in.open(path, std::ios::binary);
  int32_t r = 0;
  std::string line;
  while (in && NextLine(in, line)) {
    if (line.empty()) continue;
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

bool CommandFileReadable(const std::string &path) {
  if (!platform::ReadableRegularFile(path)) return false;
  return std::ifstream(path, std::ios::binary).is_open();
}

bool ConvertCommandFile(std::string_view format, const std::string &path,
                        const CommandFileSteps &steps, std::string &out) {
  for (const ItemList &block : PluBlocks(format)) {
    if (!ConvertBlock(block, path, steps, out)) return false;
  }
  return true;
}

}  // namespace vantrel
