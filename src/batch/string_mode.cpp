#include "batch/string_mode.h"

#include <cstring>

#include "batch/plu_template_record.h"
#include "batch/template_engine.h"
#include "batch/text_lines.h"
#include "protocol/codec.h"
#include "protocol/schema.h"
#include "tables/plu.h"
#include "resources/interface_strings.h"

namespace vantrel {

namespace {

constexpr std::string_view kTemplateMark = "FILE_PLU";

}  // namespace

std::string &TheStringModeText() {
  static std::string text;
  return text;
}

bool FindStringModeTemplate(std::string &templateText) {
  for (int slot = 1; slot <= InterfaceStringCount(); ++slot) {
    std::string text = InterfaceStringUtf8(slot);
    if (!text.starts_with(kTemplateMark)) continue;
    templateText = text.substr(kTemplateMark.size());
    return true;
  }
  return false;
}

int LoadStringModeSteps(StepList &steps) {
  std::string text;
  if (!FindStringModeTemplate(text)) return kNoTemplate;
  steps = SplitTemplate(text, Dialect::StringMode);
  return steps.empty() ? kTemplateUnusable : kStringOk;
}

bool ConvertLines(const StepList &steps, const std::vector<std::string> &lines, std::string &out) {
  const std::size_t before = out.size();
  out.append("DWL\tPLU\t\r\n");
  PluRecord record;
  PluTemplateRecord fields(record, TaxFields::Set);
  TemplateEngine engine(Dialect::StringMode, fields);
  int32_t row = 0;
  for (const std::string &line : lines) {
    if (IsSkippedLine(line)) continue;
    // Every byte zero, Class included: the record starts empty, not from
    // the Init defaults.
    std::memset(&record, 0, sizeof record);
    if (!engine.ToScale(steps, line, row)) continue;
    if (!RecordTravels(PluSchema(), &record)) {
      out.resize(before);
      return false;
    }
    AppendRecordLine(out, PluSchema(), &record);
    out.append(kCrLf);
    ++row;
  }
  out.append("END\tPLU\t\r\n");
  return true;
}

int ConvertFile(const char *path, std::string &out) {
  StepList steps;
  int loaded = LoadStringModeSteps(steps);
  if (loaded != kStringOk) return loaded;
  std::vector<std::string> lines;
  if (!ReadTextLines(path, kInputLineChars, lines)) return kInputUnreadable;
  if (ConvertLines(steps, lines, out)) return kStringOk;
  RefuseDownload();
  return kRecordNotCarried;
}

void WriteRecordLines(const StepList &steps, const RecordList &records, std::ostream &out) {
  PluRecord record;
  PluTemplateRecord fields(record, TaxFields::Set);
  TemplateEngine engine(Dialect::StringMode, fields);
  std::string line;
  for (std::size_t i = 0; i < records.Count(); ++i) {
    // Copying into record is what shows the engine the next row. Here the index also counts
    // stopped records, unlike the row in ConvertLines.
    std::memcpy(&record, records.At(i), sizeof record);
    if (!engine.FromScale(steps, static_cast<int32_t>(i), line)) continue;
    line.append(kCrLf);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

}  // namespace vantrel
