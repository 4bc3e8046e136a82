// Feeds arbitrary bytes to the step engine: the first line is a template,
// the other lines are items. No template and no item may crash the engine,
// pass its bounds or leave a record text unterminated.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "batch/plu_template_record.h"
#include "batch/string_mode.h"
#include "batch/template_engine.h"
#include "batch/text_lines.h"
#include "protocol/record_list.h"

namespace {

void CheckTexts(const PluRecord &r) {
  const char *texts[] = {r.Index, r.Name,  r.Text1, r.Text2, r.Text3,
                         r.Text4, r.Text5, r.Text6, r.Text7};
  for (const char *t : texts) {
    std::size_t width = t == r.Index ? sizeof r.Index : sizeof r.Name;
    if (std::memchr(t, 0, width) == nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  std::string input(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> lines = SplitTextLines(input, kInputLineChars);
  if (lines.empty()) return 0;
  for (Dialect dialect : {Dialect::StringMode, Dialect::CommandFile}) {
    StepList steps = SplitTemplate(lines[0], dialect);
    PluRecord record;
    PluTemplateRecord fields(record, TaxFields::Set);
    TemplateEngine engine(dialect, fields);
    RecordList kept(sizeof record);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::memset(&record, 0, sizeof record);
      if (!engine.ToScale(steps, lines[i], static_cast<int32_t>(kept.Count()))) continue;
      CheckTexts(record);
      kept.Append(&record);
      if (dialect == Dialect::StringMode && engine.Current().text.size() > 127) __builtin_trap();
    }
    std::string out;
    for (std::size_t i = 0; i < kept.Count(); ++i) {
      std::memcpy(&record, kept.At(i), sizeof record);
      if (!engine.FromScale(steps, static_cast<int32_t>(i), out)) continue;
      if (dialect == Dialect::StringMode && out.size() > 2047) __builtin_trap();
    }
  }
  return 0;
}
