// Arbitrary bytes as a command-file format, run over a fixed item line and
// an item line made of the same bytes: no crash, every record text ends
// inside its field, and only Numbers in range are written.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/command_file_engine.h"
#include "batch/command_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::string format = "FILE_PLU#" + std::string(input);
  const CommandFileSteps &steps = CommandFileEngineSteps();
  for (const ItemList &block : PluBlocks(format)) {
    for (std::string_view line : {std::string_view("PLU\t7\t700\tMilk\t1.5\t2\t3\t4"), input}) {
      PluRecord record;
      steps.init(record);
      if (!steps.run(block, line, 0, record)) continue;
      if (!std::memchr(record.Name, 0, sizeof record.Name)) __builtin_trap();
      if (!std::memchr(record.Index, 0, sizeof record.Index)) __builtin_trap();
      if (!std::memchr(record.Text7, 0, sizeof record.Text7)) __builtin_trap();
      if (record.TaxType != 0 || record.TaxRate != 0) __builtin_trap();
      steps.recordLine(record);
    }
  }
  return 0;
}
