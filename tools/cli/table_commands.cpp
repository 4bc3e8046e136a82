// get and clear for every table, and the table commands on the command line.
#include "table_commands.h"

#include <sys/stat.h>

#include "commands.h"
#include "output.h"
#include "print_format_rows.h"
#include "scale_run.h"

namespace vantrel::cli {

namespace {

// Shown in the help of get, put and clear and in the unknown-table messages. The help of fields
// spells out its own list, with printformatitem added, so a new table has to be named in both.
constexpr const char *kTables =
    "plu, barcode, class, dept, unit, scp, tr1, tc1, ts1, report, printformat or custom";

// The trailing slash alone decides; the disk is not asked, so an existing folder given without it
// counts as a file.
bool IsFolder(const std::string &path) { return !path.empty() && path.back() == '/'; }

std::string Extension(Format format) {
  switch (format) {
    case Format::Json:
      return ".json";
    case Format::Table:
      return ".txt";
    case Format::Csv:
      break;
  }
  return ".csv";
}

// Where the rows of one scale go: the -o file, standard output, or for many
// scales a file in the -o folder named by the scale's address.
std::string OutputPath(const std::string &out, const Target &target, std::size_t targets,
                       Format format, const std::string &suffix = "") {
  // A path that is no folder is returned as it stands, even when empty; suffix and format play no
  // part then.
  if (!IsFolder(out)) return out;
  std::string name = target.label;
  for (char &c : name) {
    if (c == ':' || c == '/') c = '_';
  }
  if (targets == 1 && !suffix.empty()) name.clear();
  if (!name.empty() && !suffix.empty()) name += "-";
  return out + name + suffix + Extension(format);
}

// Callers run this before any link opens, so a bad -o fails before a scale is read or cleared.
// Several scales need a folder because their files are written from parallel threads and would
// collide in one file.
void EnsureFolder(const std::string &out, std::size_t targets) {
  if (targets > 1 && !IsFolder(out)) {
    throw UsageFailure("with more than one scale, give a folder for the files: -o DIR/");
  }
  if (IsFolder(out)) {
    struct stat info {};
    // mkdir makes only the last folder of the path; when its parent is absent it fails and the
    // UsageFailure is thrown.
    if (stat(out.c_str(), &info) != 0 && mkdir(out.c_str(), 0777) != 0) {
      throw UsageFailure(out + ": cannot create the folder");
    }
  }
}

RowTable RecordsTable(const TableFields &fields, const Records &records,
                      const TextEncoding &encoding) {
  RowTable table{fields.ColumnNames(), {}};
  for (std::size_t i = 0; i < records.Count(); ++i) {
    table.rows.push_back(RecordCells(fields, records.At(i), encoding, i + 1));
  }
  return table;
}

ExitStatus GetPrintFormats(const GlobalOptions &options, const TableArgs &args,
                           const std::vector<Target> &targets) {
  const TextEncoding encoding(options.encoding);
  const Format format = OutputFormat(options, args.file);
  if (format != Format::Json && !IsFolder(args.file)) {
    throw UsageFailure("print formats go to one JSON file, or as CSV to two files in a folder: "
                       "-o DIR/");
  }
  if (format == Format::Json && targets.size() == 1 && IsFolder(args.file)) {
    throw UsageFailure("give a file for the JSON, such as -o formats.json");
  }
  // CSV passes 1 because the check above has already insisted on a folder, so only its creation is
  // left to do; JSON from several scales still has to be refused without one.
  EnsureFolder(args.file, format == Format::Json ? targets.size() : 1);
  const int n = args.n;
  ScaleJob job;
  job.perLink = [n](KQ_Link *link) { return KQ_GetPrintFormat(link, n) == 1; };
  job.window = [n] { return KQ_GetPrintFormat_Window(n, nullptr, 1); };
  job.bytes = kTableBytes;
  job.activity = "reading";
  // Runs at the same time for several scales, each before its link closes. Capturing by reference
  // holds because RunOnScales joins its threads before it returns; the captured values are only
  // read, and the output path comes from the call's own target.
  job.after = [&](std::size_t target, KQ_Link *link) {
    const auto formats = WalkFormats(link);
    const Target &t = targets[target];
    if (format == Format::Json) {
      WriteFormats(formats, encoding, format, OutputPath(args.file, t, targets.size(), format), "");
    } else {
      WriteFormats(formats, encoding, format,
                   OutputPath(args.file, t, targets.size(), format, "formats"),
                   OutputPath(args.file, t, targets.size(), format, "items"));
    }
  };
  return RunOnScales(options, targets, job);
}

ExitStatus GetReports(const GlobalOptions &options, const TableArgs &args,
                      const std::vector<Target> &targets) {
  const TextEncoding encoding(options.encoding);
  const Format format = OutputFormat(options, args.file);
  EnsureFolder(args.file, targets.size());
  const int n = args.n;
  ScaleJob job;
  // The clearing calls take no count, so -n has no effect with --and-clear. The read and the clear
  // are over by the time the after step writes the file.
  if (args.andClear) {
    job.perLink = [](KQ_Link *link) { return KQ_GetReport_Clear(link) != 0; };
    job.window = [] { return KQ_GetReport_Clear_Window(nullptr, 1); };
  } else {
    job.perLink = [n](KQ_Link *link) { return KQ_GetReport(link, n) != 0; };
    job.window = [n] { return KQ_GetReport_Window(n, nullptr, 1); };
  }
  job.bytes = kTableBytes;
  job.activity = "reading";
  const TableFields fields = common::FieldsOf("report");
  job.after = [&](std::size_t target, KQ_Link *link) {
    Records records{sizeof(ReportRecord), {}};
    const int count = KQ_GetFirstReport(link);
    for (int i = 0; i < count; ++i) {
      // Add makes room for one record and the library fills it in place. When that fails, the
      // unfilled record is cut off again so that it does not become a row: with a count of 5 and
      // the third call failing, two rows are written.
      if (!KQ_GetNextReport(link, static_cast<ReportRecord *>(records.Add()))) {
        records.bytes.resize(records.bytes.size() - records.size);
        break;
      }
    }
    WriteOutput(OutputPath(args.file, targets[target], targets.size(), format),
                RecordsTable(fields, records, encoding), format);
  };
  return RunOnScales(options, targets, job);
}

ExitStatus GetTable(const GlobalOptions &options, const TableArgs &args) {
  const std::vector<Target> targets = ResolveTargets(options);
  // These two have their own calls and record walks instead of a TableKind. Report leaves before
  // the --and-clear check below, which therefore tests for ts1 alone.
  if (args.table == "printformat") return GetPrintFormats(options, args, targets);
  if (args.table == "report") return GetReports(options, args, targets);
  const TableKind &kind = FlatKind(args);
  if (args.andClear && kind.name != "ts1") {
    throw UsageFailure("--and-clear is for ts1 and report");
  }
  const TextEncoding encoding(options.encoding);
  const Format format = OutputFormat(options, args.file);
  EnsureFolder(args.file, targets.size());
  const int n = args.n;
  ScaleJob job;
  if (args.andClear) {
    job.perLink = [](KQ_Link *link) { return KQ_GetTS1_Clear(link) != 0; };
    job.window = [] { return KQ_GetTS1_Clear_Window(nullptr, 1); };
  } else {
    job.perLink = [&kind, n](KQ_Link *link) { return GetRecords(kind, link, n); };
    // A table without a window call leaves job.window empty, and RunOnScales then uses perLink, on
    // one thread per scale when there are several.
    if (kind.getWindow) job.window = [&kind, n] { return kind.getWindow(n, nullptr, 1); };
  }
  job.bytes = kTableBytes;
  job.activity = "reading";
  const TableFields fields = FieldsOf(kind);
  job.after = [&](std::size_t target, KQ_Link *link) {
    WriteOutput(OutputPath(args.file, targets[target], targets.size(), format),
                RecordsTable(fields, WalkUpload(kind, link), encoding), format);
  };
  return RunOnScales(options, targets, job);
}

ExitStatus ClearTable(const GlobalOptions &options, const TableArgs &args) {
  ScaleJob job;
  const int n = args.n;
  if (args.table == "report") {
    job.perLink = [n](KQ_Link *link) { return KQ_ClearReport(link, n) == 1; };
  } else if (args.table == "printformat") {
    job.perLink = [n](KQ_Link *link) { return KQ_ClearPrintFormat(link, n) == 1; };
  } else {
    const TableKind &kind = FlatKind(args);
    // The lambda outlives this block. Capturing kind by reference binds to the table entry
    // FlatKind returned, not to the local name, so that entry must last until RunOnScales returns.
    job.perLink = [&kind, n](KQ_Link *link) { return kind.clear(link, n) == 1; };
  }
  return RunOnScales(options, ResolveTargets(options), job);
}

std::string TypeName(const Field &field) {
  switch (field.type) {
    case FieldType::Integer:
      return "integer";
    case FieldType::Real:
      return "real";
    case FieldType::Text:
      return "text";
    case FieldType::RawText:
      return "text, sent as it is";
    case FieldType::Year:
      return "year";
  }
  return {};
}

std::string Holds(const Field &field) {
  switch (field.type) {
    case FieldType::Integer:
      return "-2147483648 to 2147483647";
    case FieldType::Real:
      return "-9999999 to 9999999, at most 7 decimals";
    case FieldType::Text:
    case FieldType::RawText:
      // Counted in bytes, not characters, and one less than the width: a field of width 16 shows
      // 15 bytes, room for seven two-byte GBK characters.
      return "at most " + std::to_string(field.width - 1) + " bytes";
    case FieldType::Year:
      return "a full year, such as 2025";
  }
  return {};
}

ExitStatus ShowFields(const GlobalOptions &options, const TableArgs &args) {
  TableFields fields;
  // Flat tables are tried first because FlatKind throws for a name it cannot find, and the other
  // names need this command's own message. Targets are not resolved, so no scale has to be named.
  if (FindFlatTable(args.table)) {
    fields = FieldsOf(FlatKind(args));
  } else if (args.table == "report" || args.table == "printformat" ||
             args.table == "printformatitem") {
    fields = common::FieldsOf(args.table);
  } else {
    throw UsageFailure("unknown table \"" + args.table + "\"; use " + kTables +
                       " (printformatitem for a format's items)");
  }
  RowTable table{{"Field", "Type", "Holds", "Position", "Key"}, {}};
  for (const Field &f : fields.Fields()) {
    std::string position = std::to_string(f.position);
    if (f.detail) position += " (detail line)";
    table.rows.push_back({{f.name}, {TypeName(f)}, {Holds(f)}, {position}, {f.key ? "key" : ""}});
  }
  WriteOutput("", table, OutputFormat(options, ""));
  return kExitOk;
}

}  // namespace

// Returns a reference to the entry FindFlatTable points to, not a copy. For custom the definition
// file is loaded before the return, so callers come through here before they ask for fields or
// start a job.
const TableKind &FlatKind(const TableArgs &args) {
  const TableKind *kind = FindFlatTable(args.table);
  if (!kind) throw UsageFailure("unknown table \"" + args.table + "\"; use " + kTables);
  if (kind->name == "custom") {
    if (args.definition.empty()) {
      throw UsageFailure("the custom table needs its definition: --def FILE");
    }
    LoadCustomDefinition(args.definition);
  }
  return *kind;
}

void AddTableCommands(CommandLine &line) {
  // One set of arguments serves all the subcommands. The callbacks hold it by shared pointer,
  // which keeps it alive after this function returns; line is held by reference and must itself
  // outlive the run.
  auto args = std::make_shared<TableArgs>();
  const std::string tableHelp = std::string("the table: ") + kTables;
  // Works in two steps: the callback only stores the command in line.run, and the command runs
  // when line.run is called. Options and arguments are read at that moment, not copied here.
  auto run = [&line, args](ExitStatus (*command)(const GlobalOptions &, const TableArgs &)) {
    return [&line, args, command] {
      line.run = [&line, args, command] { return command(line.options, *args); };
    };
  };

  auto *get = line.app.add_subcommand("get", "read a table from the scales");
  get->add_option("table", args->table, tableHelp)->required();
  get->add_option("-n", args->n, "the count or number passed to the scale")->capture_default_str();
  get->add_option(
      "-o", args->file,
      "the output file (its extension picks CSV or JSON), or DIR/ for a file per scale; "
      "standard output without it");
  get->add_flag("--and-clear", args->andClear, "ts1 and report: clear what was read");
  get->add_option("--def", args->definition, "custom: the table definition file");
  get->callback(run(GetTable));

  auto *put = line.app.add_subcommand(
      "put", "send a table from a CSV or JSON file; records with a key already on the scale "
             "replace it, the others stay (--clear replaces the whole table)");
  put->add_option("table", args->table, tableHelp)->required();
  put->add_option("file", args->file, "the CSV or JSON file of records")->required();
  auto clearValues = std::make_shared<std::vector<int>>();
  auto *clearOption =
      put->add_option("--clear", *clearValues, "clear the table first (with N for the scale)")
          ->expected(0, 1);
  put->add_option("--def", args->definition, "custom: the table definition file");
  put->add_option("--items", args->itemsFile, "printformat CSV: the items file");
  put->add_option("--delimiter", args->delimiter,
                  "CSV: the field separator, such as \";\" or tab (default: the one the header "
                  "line uses most of comma, semicolon and tab)")
      ->type_name("CHAR");
  put->add_option("--input-encoding", args->inputEncoding,
                  "the encoding the file was saved in, such as GBK for a spreadsheet saved in "
                  "Chinese; texts are then sent in --encoding")
      ->capture_default_str()
      ->type_name("NAME");
  put->add_flag("--verify", args->verify,
                "read the table back and compare every record sent, field by field; a scale "
                "that holds anything else fails");
  // Put does not go through run because clearN is worked out first: --clear alone gives 0, --clear
  // 3 gives 3, and without the option clearN is left as it was.
  put->callback([&line, args, clearValues, clearOption] {
    if (clearOption->count() > 0) args->clearN = clearValues->empty() ? 0 : (*clearValues)[0];
    line.run = [&line, args] { return PutTable(line.options, *args); };
  });

  auto *fields = line.app.add_subcommand(
      "fields", "show the columns a table's files use: each field with its type, what it "
                "holds, its place on the record line and the key; no scale is needed");
  fields
      ->add_option("table", args->table,
                   "the table: plu, barcode, class, dept, unit, scp, tr1, tc1, ts1, report, "
                   "printformat, printformatitem (a format's items) or custom")
      ->required();
  fields->add_option("--def", args->definition, "custom: the table definition file");
  fields->callback(run(ShowFields));

  auto *clear = line.app.add_subcommand("clear", "clear a table on the scales");
  clear->add_option("table", args->table, tableHelp)->required();
  // The number is a positional argument here and -n under get; both fill args->n.
  clear->add_option("n", args->n, "the count or number passed to the scale")->capture_default_str();
  clear->add_option("--def", args->definition, "custom: the table definition file");
  clear->callback(run(ClearTable));
}

}  // namespace vantrel::cli
