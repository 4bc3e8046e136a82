#include "batch/command_file_engine.h"

#include "batch/plu_template_record.h"
#include "batch/template_engine.h"
#include "tables/plu.h"

namespace vantrel {

const CommandFileSteps &CommandFileEngineSteps() {
  static const CommandFileSteps steps{
      [](const ItemList &items, std::string_view line, int32_t r, PluRecord &record) {
        StepList list;
        list.reserve(items.size());
        for (const std::string &item : items) list.push_back(MakeStep(item, Dialect::CommandFile));
        PluTemplateRecord target(record, TaxFields::Ignore);
        TemplateEngine engine(Dialect::CommandFile, target);
        return engine.ToScale(list, line, r);
      },
      [](PluRecord &record) { InitRecord(PluSchema(), &record); },
      [](const PluRecord &record) { return BuildRecordLine(PluSchema(), &record); },
      [](const PluRecord &record) { return RecordTravels(PluSchema(), &record); }};
  return steps;
}

bool ConvertCommandFileText(const BatchSettings &settings, const std::string &path,
                            std::string &text) {
  text.clear();
  if (ConvertCommandFile(settings.txFormat, path, CommandFileEngineSteps(), text)) return true;
  text.clear();
  return RefuseDownload();
}

}  // namespace vantrel
