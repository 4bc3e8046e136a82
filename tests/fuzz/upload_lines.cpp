// Feeds arbitrary bytes to the upload steps as a scale's answer lines: no
// input may crash the parser or read outside a record.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol/codec.h"
#include "tables/barcode.h"
#include "test_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  std::string_view input(reinterpret_cast<const char *>(data), size);
  test::TestLink link;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find("\r\n", start);
    if (end == std::string_view::npos) end = input.size();
    link.Answer(std::string(input.substr(start, end - start)));
    start = end + 2;
  }
  UploadTable(link, BarcodeSchema(), 0, ArgForm::Unsigned, UploadsOf(BarcodeTable(), link));
  BarcodeRecord r;
  UploadsOf(BarcodeTable(), link).First();
  while (UploadsOf(BarcodeTable(), link).Next(&r)) {
    if (std::memchr(r.Name, 0, sizeof r.Name) == nullptr) __builtin_trap();
    if (std::memchr(r.Pattern, 0, sizeof r.Pattern) == nullptr) __builtin_trap();
  }
  std::string real;
  for (std::string_view f : SplitFields(input, '\t')) {
    WriteReal(real, ReadReal(f, 0.0));
    ReadDecimal(f, 0);
  }
  return 0;
}
