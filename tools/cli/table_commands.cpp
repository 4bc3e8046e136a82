// get, put and clear for every table, and the file sends.
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "output.h"
#include "scale_run.h"
#include "table_kinds.h"

namespace vantrel::cli {

namespace {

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
  if (!IsFolder(out)) return out;
  std::string name = target.label;
  for (char &c : name) {
    if (c == ':' || c == '/') c = '_';
  }
  if (targets == 1 && !suffix.empty()) name.clear();
  if (!name.empty() && !suffix.empty()) name += "-";
  return out + name + suffix + Extension(format);
}

void EnsureFolder(const std::string &out, std::size_t targets) {
  if (targets > 1 && !IsFolder(out)) {
    throw UsageFailure("with more than one scale, give a folder for the files: -o DIR/");
  }
  if (IsFolder(out)) {
    struct stat info {};
    if (stat(out.c_str(), &info) != 0 && mkdir(out.c_str(), 0777) != 0) {
      throw UsageFailure(out + ": cannot create the folder");
    }
  }
}

Format InputFormat(const GlobalOptions &options, const std::string &path) {
  if (!options.format.empty()) return ParseFormat(options.format);
  return FormatOfFile(path);
}

// Runs the job; a failure writing one scale's file makes the run count as
// failed without stopping the others.
ExitStatus RunWithOutput(const GlobalOptions &options, const std::vector<Target> &targets,
                         ScaleJob job) {
  std::atomic<bool> writeFailed{false};
  auto write = job.after;
  job.after = [&, write](std::size_t target, KQ_Link *link) {
    try {
      write(target, link);
    } catch (const std::runtime_error &f) {
      // A file that could not be written or a record that did not decode.
      std::fprintf(stderr, "vantrel: %s: %s\n", targets[target].label.c_str(), f.what());
      writeFailed = true;
    }
  };
  const ExitStatus status = RunOnScales(options, targets, job);
  return status == kExitOk && writeFailed ? kExitSomeFailed : status;
}

RowTable RecordsTable(const TableFields &fields, const Records &records,
                      const TextEncoding &encoding) {
  RowTable table{fields.ColumnNames(), {}};
  for (std::size_t i = 0; i < records.Count(); ++i) {
    table.rows.push_back(RecordCells(fields, records.At(i), encoding, i + 1));
  }
  return table;
}

// ---- print formats: formats with their items -----------------------------

struct FormatWithItems {
  PrintFormatRecord format;
  std::vector<PrintFormatItemRecord> items;
};

int InitFormat(void *r) { return KQ_InitPrintFormat(static_cast<PrintFormatRecord *>(r)); }
int InitItem(void *r) { return KQ_InitPrintFormatItem(static_cast<PrintFormatItemRecord *>(r)); }

constexpr const char *kItemsKey = "Items";
constexpr const char *kFormatColumn = "Format";

std::vector<FormatWithItems> ReadFormatsJson(const std::string &path,
                                             const TextEncoding &encoding) {
  std::ifstream in(path);
  if (!in) throw UsageFailure(path + ": cannot open the file for reading");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error &) {
    throw UsageFailure(path + ": not valid JSON");
  }
  if (!doc.is_array()) throw UsageFailure(path + ": JSON must be an array of formats");
  std::vector<FormatWithItems> out;
  // The rows go through the same checks as every table's, one object at a
  // time with its items split off.
  for (std::size_t i = 0; i < doc.size(); ++i) {
    nlohmann::json format = doc[i];
    if (!format.is_object()) {
      throw UsageFailure(path + ": record " + std::to_string(i + 1) + ": not an object");
    }
    nlohmann::json items = nlohmann::json::array();
    if (format.contains(kItemsKey)) {
      items = format[kItemsKey];
      format.erase(kItemsKey);
      if (!items.is_array()) {
        throw UsageFailure(path + ": record " + std::to_string(i + 1) + ": Items must be an array");
      }
    }
    auto toSource = [&](const nlohmann::json &array, const std::string &name) {
      RowSource source{name, {}};
      int position = 0;
      for (const auto &item : array) {
        ++position;
        if (!item.is_object()) {
          throw UsageFailure(name + ": record " + std::to_string(position) + ": not an object");
        }
        Row row{0, position, {}};
        for (const auto &[key, value] : item.items()) {
          if (value.is_string()) {
            row.cells.push_back({key, {value.get<std::string>(), Cell::Type::Text}});
          } else if (value.is_number()) {
            row.cells.push_back({key, {value.dump(), Cell::Type::Number}});
          } else {
            throw UsageFailure(name + ": record " + std::to_string(position) + ": column \"" +
                               key + "\": a number or a text is expected");
          }
        }
        source.rows.push_back(std::move(row));
      }
      return source;
    };
    FormatWithItems entry{};
    const RowSource formatSource = toSource(nlohmann::json::array({format}), path);
    Row formatRow = formatSource.rows[0];
    formatRow.record = static_cast<int>(i + 1);
    InitFormat(&entry.format);
    common::FillRecord(common::FieldsOf("printformat"), formatSource, formatRow, encoding, &entry.format);
    const RowSource itemSource = toSource(items, path + ": format " + std::to_string(i + 1) + " items");
    for (const Row &row : itemSource.rows) {
      PrintFormatItemRecord item{};
      InitItem(&item);
      common::FillRecord(common::FieldsOf("printformatitem"), itemSource, row, encoding, &item);
      entry.items.push_back(item);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<FormatWithItems> ReadFormatsCsv(const std::string &path, const std::string &itemsPath,
                                            const TextEncoding &encoding) {
  std::vector<FormatWithItems> out;
  const RowSource formats = ReadRows(path, Format::Csv);
  for (const Row &row : formats.rows) {
    FormatWithItems entry{};
    InitFormat(&entry.format);
    common::FillRecord(common::FieldsOf("printformat"), formats, row, encoding, &entry.format);
    out.push_back(std::move(entry));
  }
  if (itemsPath.empty()) return out;
  RowSource items = ReadRows(itemsPath, Format::Csv);
  for (Row &row : items.rows) {
    int32_t number = 0;
    bool found = false;
    for (auto at = row.cells.begin(); at != row.cells.end(); ++at) {
      if (at->first != kFormatColumn) continue;
      try {
        number = std::stoi(at->second.text);
      } catch (...) {
        throw UsageFailure(itemsPath + ":" + std::to_string(row.line) + ": column \"Format\": \"" +
                           at->second.text + "\" is not a whole number");
      }
      row.cells.erase(at);
      found = true;
      break;
    }
    if (!found) {
      throw UsageFailure(itemsPath + ":" + std::to_string(row.line) +
                         ": no \"Format\" column naming the format number of the item");
    }
    PrintFormatItemRecord item{};
    InitItem(&item);
    common::FillRecord(common::FieldsOf("printformatitem"), items, row, encoding, &item);
    bool placed = false;
    for (auto &entry : out) {
      if (entry.format.Number == number) {
        entry.items.push_back(item);
        placed = true;
      }
    }
    if (!placed) {
      throw UsageFailure(itemsPath + ":" + std::to_string(row.line) + ": no format number " +
                         std::to_string(number) + " in " + path);
    }
  }
  return out;
}

void StageFormats(const std::vector<FormatWithItems> &formats) {
  KQ_SetFirstPrintFormat();
  for (const auto &entry : formats) {
    KQ_SetNextPrintFormat(&entry.format);
    KQ_SetFirstPrintFormatItem(entry.format.Number);
  }
  for (const auto &entry : formats) {
    for (const auto &item : entry.items) KQ_SetNextPrintFormatItem(entry.format.Number, &item);
  }
}

std::vector<FormatWithItems> WalkFormats(KQ_Link *link) {
  std::vector<FormatWithItems> out;
  const int count = KQ_GetFirstPrintFormat(link);
  for (int i = 0; i < count; ++i) {
    FormatWithItems entry{};
    if (!KQ_GetNextPrintFormat(link, &entry.format)) break;
    out.push_back(std::move(entry));
  }
  for (auto &entry : out) {
    const int items = KQ_GetFirstPrintFormatItem(link, entry.format.Number);
    PrintFormatItemRecord item{};
    for (int k = 0; k < items && KQ_GetNextPrintFormatItem(link, entry.format.Number, &item); ++k) {
      entry.items.push_back(item);
    }
  }
  return out;
}

nlohmann::ordered_json CellsJson(const std::vector<std::string> &columns,
                                 const std::vector<Cell> &cells) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].type == Cell::Type::Text) {
      object[columns[c]] = cells[c].text;
    } else {
      object[columns[c]] = nlohmann::ordered_json::parse(cells[c].text);
    }
  }
  return object;
}

void WriteFormats(const std::vector<FormatWithItems> &formats, const TextEncoding &encoding,
                  Format format, const std::string &formatsPath, const std::string &itemsPath) {
  const TableFields formatFields = common::FieldsOf("printformat");
  const TableFields itemFields = common::FieldsOf("printformatitem");
  const auto formatColumns = formatFields.ColumnNames();
  const auto itemColumns = itemFields.ColumnNames();
  if (format == Format::Json) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < formats.size(); ++i) {
      auto object =
          CellsJson(formatColumns, RecordCells(formatFields, &formats[i].format, encoding, i + 1));
      nlohmann::ordered_json items = nlohmann::ordered_json::array();
      for (std::size_t k = 0; k < formats[i].items.size(); ++k) {
        items.push_back(CellsJson(
            itemColumns, RecordCells(itemFields, &formats[i].items[k], encoding, k + 1)));
      }
      object[kItemsKey] = std::move(items);
      doc.push_back(std::move(object));
    }
    if (formatsPath.empty()) {
      std::cout << doc.dump(2) << "\n";
      return;
    }
    std::ofstream out(formatsPath, std::ios::trunc);
    if (!(out << doc.dump(2) << "\n")) throw Failure(kExitSomeFailed, formatsPath + ": writing failed");
    return;
  }
  RowTable formatTable{formatColumns, {}};
  RowTable itemTable{itemColumns, {}};
  itemTable.columns.insert(itemTable.columns.begin(), kFormatColumn);
  for (std::size_t i = 0; i < formats.size(); ++i) {
    formatTable.rows.push_back(RecordCells(formatFields, &formats[i].format, encoding, i + 1));
    for (std::size_t k = 0; k < formats[i].items.size(); ++k) {
      auto cells = RecordCells(itemFields, &formats[i].items[k], encoding, k + 1);
      cells.insert(cells.begin(), {std::to_string(formats[i].format.Number), Cell::Type::Number});
      itemTable.rows.push_back(std::move(cells));
    }
  }
  WriteOutput(formatsPath, formatTable, format);
  WriteOutput(itemsPath, itemTable, format);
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
  if (format == Format::Json) EnsureFolder(args.file, targets.size());
  if (format != Format::Json) EnsureFolder(args.file, 1);
  const int n = args.n;
  ScaleJob job;
  job.perLink = [n](KQ_Link *link) { return KQ_GetPrintFormat(link, n) == 1; };
  job.window = [n] { return KQ_GetPrintFormat_Window(n, nullptr, 1); };
  job.after = [&](std::size_t target, KQ_Link *link) {
    const auto formats = WalkFormats(link);
    if (format == Format::Json) {
      WriteFormats(formats, encoding, format, OutputPath(args.file, targets[target], targets.size(), format),
                   "");
    } else {
      WriteFormats(formats, encoding, format,
                   OutputPath(args.file, targets[target], targets.size(), format, "formats"),
                   OutputPath(args.file, targets[target], targets.size(), format, "items"));
    }
  };
  return RunWithOutput(options, targets, job);
}

// ---- sales reports --------------------------------------------------------

ExitStatus GetReports(const GlobalOptions &options, const TableArgs &args,
                      const std::vector<Target> &targets) {
  const TextEncoding encoding(options.encoding);
  const Format format = OutputFormat(options, args.file);
  EnsureFolder(args.file, targets.size());
  const int n = args.n;
  ScaleJob job;
  if (args.andClear) {
    job.perLink = [](KQ_Link *link) { return KQ_GetReport_Clear(link) != 0; };
    job.window = [] { return KQ_GetReport_Clear_Window(nullptr, 1); };
  } else {
    job.perLink = [n](KQ_Link *link) { return KQ_GetReport(link, n) != 0; };
    job.window = [n] { return KQ_GetReport_Window(n, nullptr, 1); };
  }
  job.after = [&](std::size_t target, KQ_Link *link) {
    Records records{sizeof(ReportRecord), {}};
    const int count = KQ_GetFirstReport(link);
    for (int i = 0; i < count; ++i) {
      if (!KQ_GetNextReport(link, static_cast<ReportRecord *>(records.Add()))) break;
    }
    WriteOutput(OutputPath(args.file, targets[target], targets.size(), format),
                RecordsTable(common::FieldsOf("report"), records, encoding), format);
  };
  return RunWithOutput(options, targets, job);
}

const TableKind &FlatKind(const TableArgs &args) {
  const TableKind *kind = FindFlatTable(args.table);
  if (!kind) {
    throw UsageFailure("unknown table \"" + args.table +
                       "\"; use plu, barcode, class, dept, unit, scp, tr1, tc1, ts1, report, "
                       "printformat or custom");
  }
  if (kind->name == "custom") {
    if (args.definition.empty()) {
      throw UsageFailure("the custom table needs its definition: --def FILE");
    }
    LoadCustomDefinition(args.definition);
  }
  return *kind;
}

}  // namespace

ExitStatus GetTable(const GlobalOptions &options, const TableArgs &args) {
  const std::vector<Target> targets = ResolveTargets(options);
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
    job.perLink = [&kind, n](KQ_Link *link) {
      const int result = kind.get(link, n);
      return kind.getResultIsNumber ? result != 0 : result == 1;
    };
    if (kind.getWindow) job.window = [&kind, n] { return kind.getWindow(n, nullptr, 1); };
  }
  job.after = [&](std::size_t target, KQ_Link *link) {
    const Records records = WalkUpload(kind, link);
    WriteOutput(OutputPath(args.file, targets[target], targets.size(), format),
                RecordsTable(FieldsOf(kind), records, encoding), format);
  };
  return RunWithOutput(options, targets, job);
}

ExitStatus PutTable(const GlobalOptions &options, const TableArgs &args) {
  const TextEncoding encoding(options.encoding);
  if (args.table == "report") {
    throw UsageFailure("sales reports can only be read from a scale (get report)");
  }
  // Everything is read and checked before the first connection: a bad file
  // sends nothing.
  ScaleJob job;
  const std::optional<int> clearN = args.clearN;
  if (args.table == "printformat") {
    const Format format = InputFormat(options, args.file);
    const auto formats = format == Format::Json ? ReadFormatsJson(args.file, encoding)
                                                : ReadFormatsCsv(args.file, args.itemsFile, encoding);
    const std::vector<Target> targets = ResolveTargets(options);
    StageFormats(formats);
    job.perLink = [clearN](KQ_Link *link) {
      if (clearN && KQ_ClearPrintFormat(link, *clearN) != 1) return false;
      return KQ_SetPrintFormat(link) == 1;
    };
    if (!clearN) job.window = [] { return KQ_SetPrintFormat_Window(nullptr, 1); };
    return RunOnScales(options, targets, job);
  }
  const TableKind &kind = FlatKind(args);
  const RowSource rows = ReadRows(args.file, InputFormat(options, args.file));
  const Records records = RowsToRecords(FieldsOf(kind), kind.init, rows, encoding);
  const std::vector<Target> targets = ResolveTargets(options);
  Stage(kind, records);
  job.perLink = [&kind, clearN](KQ_Link *link) {
    if (clearN && kind.clear(link, *clearN) != 1) return false;
    return kind.set(link) == 1;
  };
  if (kind.setWindow && !clearN) job.window = [&kind] { return kind.setWindow(nullptr, 1); };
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
    job.perLink = [&kind, n](KQ_Link *link) { return kind.clear(link, n) == 1; };
  }
  return RunOnScales(options, ResolveTargets(options), job);
}

ExitStatus SendFont(const GlobalOptions &options, const std::string &file) {
  if (!KQ_LoadFont(file.c_str())) throw UsageFailure(file + ": cannot read the font file");
  ScaleJob job;
  job.perLink = [](KQ_Link *link) { return KQ_SetFont(link) == 1; };
  job.window = [] { return KQ_SetFont_Window(nullptr, 1); };
  return RunOnScales(options, ResolveTargets(options), job);
}

ExitStatus SendBitmap(const GlobalOptions &options, int slot, const std::string &file) {
  if (slot < 1 || slot > 15) throw UsageFailure("a bitmap slot is 1 to 15");
  if (!KQ_LoadBitmap(slot, file.c_str())) {
    throw UsageFailure(file + ": cannot read the bitmap file");
  }
  ScaleJob job;
  job.perLink = [](KQ_Link *link) { return KQ_SetBitmap(link) == 1; };
  job.window = [] { return KQ_SetBitmap_Window(nullptr, 1); };
  return RunOnScales(options, ResolveTargets(options), job);
}

}  // namespace vantrel::cli
