// put: a file of records to every scale. Everything is read and checked
// before the first connection, so a bad file sends nothing.
#include "output.h"
#include "print_format_rows.h"
#include "scale_run.h"
#include "table_commands.h"

namespace vantrel::cli {

namespace {

Format InputFormat(const GlobalOptions &options, const std::string &path) {
  if (!options.format.empty()) return ParseFormat(options.format);
  return FormatOfFile(path);
}

common::ReadOptions InputOptions(const GlobalOptions &options, const TableArgs &args) {
  common::ReadOptions read;
  read.format = InputFormat(options, args.file);
  read.inputEncoding = args.inputEncoding;
  return read;
}

ExitStatus PutFormats(const GlobalOptions &options, const TableArgs &args) {
  const TextEncoding encoding(options.encoding);
  const common::ReadOptions read = InputOptions(options, args);
  const auto formats = read.format == Format::Json
                           ? ReadFormatsJson(args.file, read, encoding)
                           : ReadFormatsCsv(args.file, args.itemsFile, read, encoding);
  const std::vector<Target> targets = ResolveTargets(options);
  StageFormats(formats);
  ScaleJob job;
  const std::optional<int> clearN = args.clearN;
  job.perLink = [clearN](KQ_Link *link) {
    if (clearN && KQ_ClearPrintFormat(link, *clearN) != 1) return false;
    return KQ_SetPrintFormat(link) == 1;
  };
  if (!clearN) job.window = [] { return KQ_SetPrintFormat_Window(nullptr, 1); };
  return RunOnScales(options, targets, job);
}

}  // namespace

ExitStatus PutTable(const GlobalOptions &options, const TableArgs &args) {
  if (args.table == "report") {
    throw UsageFailure("sales reports can only be read from a scale (get report)");
  }
  if (args.table == "printformat") return PutFormats(options, args);
  const TextEncoding encoding(options.encoding);
  const TableKind &kind = FlatKind(args);
  const TableFields fields = FieldsOf(kind);
  common::ReadOptions read = InputOptions(options, args);
  read.fields = &fields;
  Records records{fields.RecordSize(), {}};
  const RowSource source{args.file, {}};
  common::ReadRowsEach(args.file, read, [&](const Row &row) {
    void *record = records.Add();
    kind.init(record);
    common::FillRecord(fields, source, row, encoding, record);
  });
  const std::vector<Target> targets = ResolveTargets(options);
  Stage(kind, records);
  ScaleJob job;
  const std::optional<int> clearN = args.clearN;
  job.perLink = [&kind, clearN](KQ_Link *link) {
    if (clearN && kind.clear(link, *clearN) != 1) return false;
    return kind.set(link) == 1;
  };
  if (kind.setWindow && !clearN) job.window = [&kind] { return kind.setWindow(nullptr, 1); };
  return RunOnScales(options, targets, job);
}

}  // namespace vantrel::cli
