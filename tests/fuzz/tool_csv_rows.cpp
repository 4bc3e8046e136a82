// The tool's CSV reader on arbitrary bytes, with the header checked against
// the PLU fields and the separator found from the header.
#include "tool_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel::common;
  return FuzzRows(data, size, [](const std::string &text, const RowHandler &each) {
    static const TableFields fields = FieldsOf("plu");
    ReadOptions options;
    options.fields = &fields;
    ReadCsvRows(text, "fuzz", options, each);
  });
}
