// Feeds arbitrary bytes as a scale's answer lines to the PLU and TS1
// uploads: no input may crash the parser, leave a text unterminated, or
// break the rule that a failed TS1 upload keeps nothing. Every record read
// is built into a line again, which must not run past its sized buffer.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "protocol/codec.h"
#include "tables/plu.h"
#include "tables/ts1.h"
#include "test_link.h"

namespace {

void Feed(vantrel::test::TestLink &link, std::string_view input) {
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find("\r\n", start);
    if (end == std::string_view::npos) end = input.size();
    link.Answer(std::string(input.substr(start, end - start)));
    start = end + 2;
  }
}

template <typename Record>
void CheckTexts(const vantrel::TableSchema &schema, vantrel::RecordList &list) {
  Record r;
  std::string line;
  list.First();
  while (list.Next(&r)) {
    for (const vantrel::FieldSpec &f : schema.fields) {
      if (f.kind != vantrel::FieldKind::Text) continue;
      if (!std::memchr(reinterpret_cast<const char *>(&r) + f.offset, 0, f.width)) __builtin_trap();
    }
    line.clear();
    vantrel::AppendRecordLine(line, schema, &r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  std::string_view input(reinterpret_cast<const char *>(data), size);

  test::TestLink plu;
  Feed(plu, input);
  UploadTable(plu, PluSchema(), 1, ArgForm::Unsigned, UploadsOf(PluTable(), plu));
  CheckTexts<PluRecord>(PluSchema(), UploadsOf(PluTable(), plu));

  test::TestLink ts1;
  Feed(ts1, input);
  int32_t result = UploadTs1AndClear(ts1, 0, ArgForm::Unsigned);
  if (result == 0 && !UploadsOf(Ts1Table(), ts1).Empty()) __builtin_trap();
  if (result < -1) __builtin_trap();
  CheckTexts<Ts1Record>(Ts1Schema(), UploadsOf(Ts1Table(), ts1));
  return 0;
}
