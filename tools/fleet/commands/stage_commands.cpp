/*
 * Stages batches of records from a file or an HTTP request, and imports scales from a file. Stage
 * and the handler made by HttpStageHandler both fill a BatchInput and give it to StageInput, so
 * the two ways in share one reader. An HTTP body is first written to a temporary file by BodyFile,
 * whose path takes the place of the command line's file. ScaleImport reads rows, passes each
 * through CheckedScale and stores them together at the end.
 */
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <iostream>

#include "batch_input.h"
#include "errors.h"
#include "records.h"
#include "row_files.h"
#include "serve/fleet_status.h"

namespace vantrel::fleet {
namespace {

// The flag for all scales needs no look, as that scope is what remains when neither name is given.
// A scale goes before a group if both are set, which the command line rules out.
Scope ScopeOf(bool, const std::string &group, const std::string &scale) {
  if (!scale.empty()) return {ScopeKind::Scale, scale};
  if (!group.empty()) return {ScopeKind::Group, group};
  return {ScopeKind::All, ""};
}

std::string ScopeText(const Scope &scope) {
  return scope.kind == ScopeKind::All ? "every scale"
                                      : std::string(ScopeKindName(scope.kind)) + " " + scope.name;
}

// An HTTP body as a file of its own, removed again, so it is read by the
// same code as the files of the command line.
class BodyFile {
 public:
  // The extension stays on the end of the name because the file's format can be told by it.
  BodyFile(const std::string &body, const std::string &extension) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-fleet-XXXXXX").string() + extension;
    // mkstemps replaces the six X in place and must be told how long the suffix after them is: 5
    // for ".json", 4 for ".csv". Only after the call does pattern hold the real path.
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0) throw std::runtime_error("cannot keep the request body in a temporary file");
    path_ = pattern;
    const bool written = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    ::close(fd);
    if (!written)
      throw std::runtime_error("cannot keep the request body in a temporary file (disk full?)");
  }
  ~BodyFile() { ::unlink(path_.c_str()); }
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
};

// Reads the whole text as an int, or returns the value of empty for an empty cell. Comparing end
// with the end of the text refuses "12x", and ec catches numbers that do not fit an int.
int Number(const std::string &text, int empty) {
  if (text.empty()) return empty;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size())
    throw UsageError("\"" + text + "\" is not a whole number");
  return value;
}

// A missing parameter and an empty one both come back as "", so callers cannot tell them apart.
// Where mere presence matters, ask r.query directly, as is done for "encoding".
std::string Query(const StageRequest &r, const std::string &name) {
  auto found = r.query.find(name);
  return found == r.query.end() ? "" : found->second;
}

constexpr const char *kEncodingGone =
    "stage no longer takes --encoding: each scale gets the texts in its own code page (scale add "
    "--encoding); name the encoding a file was saved in with --input-encoding";

}  // namespace

int Stage(const GlobalOptions &options, const StageArgs &args) {
  // The option is still parsed so that old scripts get this explanation instead of an unknown
  // option error.
  if (!args.encoding.empty()) throw UsageError(kEncodingGone);
  BatchInput input;
  input.table = args.table;
  // "-" means no records, and an empty file name says so to StageInput. An HTTP request without a
  // body ends up the same.
  input.file = args.file == "-" ? "" : args.file;
  input.format = args.format;
  input.inputEncoding = args.inputEncoding;
  input.source = std::filesystem::path(args.file).filename().string();
  input.scope = ScopeOf(args.all, args.group, args.scale);
  input.at = args.at;
  input.deleteKeys = args.deleteKeys;
  input.deleteMissing = args.deleteMissing;
  auto store = OpenStore(options);
  // The custom table needs its definition before StageInput reads records. A file given with --def
  // goes first, then the definition kept in the store; with neither there is nothing to read the
  // records by.
  if (args.table == "custom") {
    if (!args.definition.empty()) {
      UseCustomDefinitionFile(*store, args.definition);
    } else if (store->Setting(kCustomDefinition)) {
      UseStoredCustomDefinition(*store);
    } else {
      throw UsageError("custom: name the table's definition file with --def");
    }
  }
  const Batch b = StageInput(*store, input);
  std::printf("staged batch %lld: %lld %s records and %lld deletions for %s, in effect from %s\n",
              static_cast<long long>(b.id), static_cast<long long>(b.puts), b.table.c_str(),
              static_cast<long long>(b.deletes), ScopeText(b.scope).c_str(),
              FormatLocalTime(b.effectiveAt).c_str());
  return kExitOk;
}

// The handler keeps a reference to the store, so the store must outlive it. Serve sees to that by
// declaring the store before the server.
StageHandler HttpStageHandler(const GlobalOptions &, FleetStore &store) {
  return [&store](const StageRequest &r) -> nlohmann::json {
    BatchInput input;
    input.table = Query(r, "table");
    // A search, not a comparison, so "application/json; charset=utf-8" counts as JSON. Other types
    // are read as CSV.
    const bool json = r.contentType.find("json") != std::string::npos;
    input.format = json ? "json" : "csv";
    input.source = Query(r, "source").empty() ? "http" : Query(r, "source");
    CheckName("source", input.source);
    if (r.query.count("encoding")) throw UsageError(kEncodingGone);
    input.scope = ScopeOf(false, Query(r, "group"), Query(r, "scale"));
    input.at = Query(r, "at");
    input.deleteKeys = Query(r, "delete");
    input.deleteMissing = Query(r, "delete_missing") == "1" || Query(r, "delete_missing") == "true";
    // Declared outside the try block so that the file is there while StageInput reads it and its
    // path can still be looked up in the catch.
    std::optional<BodyFile> body;
    if (!r.body.empty()) {
      body.emplace(r.body, json ? ".json" : ".csv");
      input.file = body->Path();
    }
    try {
      return BatchJson(StageInput(store, input));
    } catch (const UsageError &e) {
      // The temporary name means nothing to the client.
      std::string message = e.what();
      if (body) {
        // The text put in does not contain the path, so each turn removes one occurrence and the
        // loop ends.
        for (auto at = message.find(body->Path()); at != std::string::npos;
             at = message.find(body->Path())) {
          message.replace(at, body->Path().size(), "the request body");
        }
      }
      throw UsageError(message);
    }
  };
}

// All rows are checked before the store is opened, so one bad row means that no scale is added.
int ScaleImport(const GlobalOptions &options, const std::string &file) {
  common::RowSource rows;
  try {
    rows = common::ReadRows(file, common::FormatOfFile(file));
  } catch (const common::InputError &e) {
    throw UsageError(e.what());
  }
  std::vector<ScaleConfig> scales;
  for (const common::Row &row : rows.rows) {
    ScaleAddArgs args;
    // Names the row for error messages, by line where the reader knows it (not 0) and by record
    // number otherwise.
    const std::string where =
        file + ": " +
        (row.line ? "line " + std::to_string(row.line) : "record " + std::to_string(row.record));
    try {
      // A column that is absent leaves the default of ScaleAddArgs, while an empty cell for mode,
      // buffer, timeout or encoding gets the default written here. Unknown columns are refused, so
      // a misspelt heading does not pass unnoticed.
      for (const auto &[column, cell] : row.cells) {
        if (column == "name") args.name = cell.text;
        else if (column == "address") args.address = cell.text;
        else if (column == "mode") args.mode = cell.text.empty() ? "auto" : cell.text;
        else if (column == "buffer") args.bufferSize = Number(cell.text, 65536);
        else if (column == "timeout") args.timeoutMs = Number(cell.text, 5000);
        else if (column == "encoding")
          args.encoding = cell.text.empty() ? kDefaultCodePage : cell.text;
        else if (column == "groups") {
          std::stringstream list(cell.text);
          // "a;b" gives two groups and an empty cell gives none. "a;;b" also gives an empty name,
          // which goes to CheckName like the others.
          for (std::string g; std::getline(list, g, ';');) args.groups.push_back(g);
        } else {
          throw UsageError("column \"" + column +
                           "\": use name, address, groups, mode, buffer, timeout, encoding");
        }
      }
      scales.push_back(CheckedScale(args));
    } catch (const std::invalid_argument &e) {
      throw UsageError(where + ": " + e.what());
    }
  }
  // One call with the full list, not one for each scale.
  OpenStore(options)->AddScales(scales);
  std::printf("added %zu scales\n", scales.size());
  return kExitOk;
}

}  // namespace vantrel::fleet
