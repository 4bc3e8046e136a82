// Turning a text file of items into the command-file text: per "_PLU"
// block an opening line, one PLU record line per line that converts and
// whose Number is in range, and a closing line; every line ends with LF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "batch/command_file_format.h"
#include "vantrel/vantrel.h"

namespace vantrel {

inline constexpr int32_t kMinItemNumber = 1;
inline constexpr int32_t kMaxItemNumber = 9999998;

// The pieces the conversion uses from the step engine and the PLU table.
struct CommandFileSteps {
  // Runs a block's steps on one line towards the scale, with the row index
  // r; false when a step answered stop.
  std::function<bool(const ItemList &steps, std::string_view line, int32_t r, PluRecord &record)>
      run;
  // The record's defaults before the steps run.
  std::function<void(PluRecord &record)> init;
  // The record line, TAB after every field, without a line end.
  std::function<std::string(const PluRecord &record)> recordLine;
  // Whether the wire carries the record as it is; none: every record.
  std::function<bool(const PluRecord &record)> travels;
};

// Whether the file at path can be opened and read as a text file. A folder
// opens on this platform but gives no bytes, so it does not count.
bool CommandFileReadable(const std::string &path);

// The conversion of the file at path by format, appended to out; the file
// is read once, whatever the number of blocks. A file that cannot be read
// gives each block its opening and closing lines only. False at the first
// record that does not travel, out then being cut where that block began.
bool ConvertCommandFile(std::string_view format, const std::string &path,
                        const CommandFileSteps &steps, std::string &out);

}  // namespace vantrel
