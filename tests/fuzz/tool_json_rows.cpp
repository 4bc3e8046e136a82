// The tool's JSON reader on arbitrary bytes.
#include "tool_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel::common;
  return FuzzRows(data, size, [](const std::string &text, const RowHandler &each) {
    ReadJsonRows(text, "fuzz", each);
  });
}
