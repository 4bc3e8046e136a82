/*
 * Turns a file of records and a list of keys into one batch, and manages the definition the custom
 * table is read with. StageInput leads: it checks table and scope, has ReadRecords pack the rows,
 * tries them against the code pages of the scales in scope, adds the deletions and only then calls
 * StageBatch, its one write. A refusal on the way is thrown as UsageError, so it leaves the store
 * as it was. The map of places travels beside the records, so that a late refusal can still name
 * the row it concerns.
 */
#include "batch_input.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>

#include "errors.h"
#include "records.h"
#include "row_files.h"
#include "store/record_pack.h"
#include "sync/code_page.h"
#include "sync/custom_definition.h"
#include "sync/table_functions.h"

namespace vantrel::fleet {
namespace {

int64_t ParseKey(std::string_view text, const std::string &all) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so 12x is caught by the end test.
  // The int32_t range is checked here, while the value is returned wider so that callers can count
  // past the last key.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < INT32_MIN ||
      value > INT32_MAX) {
    throw UsageError("--delete \"" + all + "\": write keys such as 12,15,40-49");
  }
  return value;
}

Scope CheckedScope(FleetStore &store, const Scope &scope) {
  if (scope.kind == ScopeKind::Group) {
    // The form of the name is checked before the lookup, so a malformed name gets its own message
    // rather than an unknown group.
    CheckName("group", scope.name);
    auto groups = store.Groups();
    if (std::find(groups.begin(), groups.end(), scope.name) == groups.end()) {
      throw UsageError("no scale is in group \"" + scope.name + "\"");
    }
  }
  if (scope.kind == ScopeKind::Scale) {
    CheckName("scale", scope.name);
    if (!store.FindScale(scope.name)) throw UsageError("no scale is named \"" + scope.name + "\"");
  }
  return scope;
}

// The file's records, packed with their texts neutral, each once: a key
// twice in one file is a mistake in it, not a choice between the two rows.
// Where each came from, by key, in places.
std::vector<BatchRecord> ReadRecords(const TableFunctions &table, const BatchInput &input,
                                     std::map<int64_t, std::string> &places) {
  const NeutralLayout layout(input.table);
  const common::TableFields &fields = layout.Neutral();
  const common::Field *key = fields.Key();
  // The key is taken from the packed bytes without a field description, which works only if it is
  // a whole number at offset 0.
  if (!key || key->offset != 0 || key->type != common::FieldType::Integer) {
    throw UsageError(input.table +
                     ": the fleet keeps tables keyed by the whole number their records start with");
  }
  const common::Format format =
      input.format.empty() ? common::FormatOfFile(input.file) : common::ParseFormat(input.format);
  common::ReadOptions read;
  read.format = format;
  read.inputEncoding = input.inputEncoding;
  const common::RowSource rows = common::ReadRows(input.file, read);
  const std::string defaults = layout.Fresh(table.init);
  const common::TextEncoding utf8("UTF-8");
  std::map<int64_t, int> lineOf;
  std::vector<BatchRecord> out;
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    // Each row is filled into its own copy of the defaults, so nothing of one row carries over
    // into the next.
    std::string bytes = defaults;
    common::FillRecord(fields, rows, rows.rows[i], utf8, bytes.data());
    const int64_t k = KeyOfRecord(bytes);
    // Rows without a line number report their record number instead; the message below picks its
    // word by the same test.
    const int line = rows.rows[i].line ? rows.rows[i].line : rows.rows[i].record;
    // emplace leaves an existing entry alone, so on a repeated key seen still holds the first
    // row's number.
    auto [seen, fresh] = lineOf.emplace(k, line);
    if (!fresh) {
      throw UsageError(input.file + ": " + key->name + " " + std::to_string(k) + " is on " +
                       (rows.rows[i].line ? "lines " : "records ") + std::to_string(seen->second) +
                       " and " + std::to_string(line));
    }
    // Kept for CheckCodePages, which looks up every put by its key and relies on finding it.
    places[k] = common::PlaceOf(input.file, rows.rows[i]);
    out.push_back({k, PackRecord(bytes)});
  }
  return out;
}

// The scales of the scope by code page: the first one's name, and how many.
std::map<std::string, std::pair<ScaleConfig, int>> CodePagesOf(FleetStore &store,
                                                               const Scope &scope) {
  std::map<std::string, std::pair<ScaleConfig, int>> pages;
  for (ScaleConfig &s : store.Scales()) {
    const bool in = scope.kind == ScopeKind::All ||
                    (scope.kind == ScopeKind::Scale && s.name == scope.name) ||
                    (scope.kind == ScopeKind::Group &&
                     std::find(s.groups.begin(), s.groups.end(), scope.name) != s.groups.end());
    if (!in) continue;
    // The first scale of a code page enters with a count of 0 and is counted by the next line like
    // the others, so three scales sharing one page give the first one's name and 3.
    auto [at, fresh] = pages.try_emplace(CodePageKey(s.codePage), s, 0);
    ++at->second.second;
  }
  return pages;
}

// Every record as each code page in the scope has it: a text one of them
// cannot carry, or that does not fit its field there, refuses the batch.
void CheckCodePages(FleetStore &store, const BatchInput &input,
                    const std::vector<BatchRecord> &records,
                    const std::map<int64_t, std::string> &places) {
  if (records.empty()) return;
  const NeutralLayout layout(input.table);
  for (const auto &[key, first] : CodePagesOf(store, input.scope)) {
    const auto &[scale, count] = first;
    // One converter serves all scales of the code page, so the records are tried once per page and
    // not once per scale.
    CodePageConverter converter(layout, scale.codePage);
    for (const BatchRecord &r : records) {
      FieldRefusal refusal;
      if (!r.record || converter.ToScale(*r.record, refusal)) continue;
      std::string who = "scale " + scale.name;
      if (input.scope.kind == ScopeKind::Group) who += " of group " + input.scope.name;
      // The count includes the scale already named: 3 scales read as that one and 2 more.
      if (count > 1) who += ", and " + std::to_string(count - 1) + " more scales of that code page";
      throw UsageError(places.at(r.key) + ": column \"" + refusal.field + "\": " + refusal.why +
                       " (for " + who + "); nothing was staged");
    }
  }
}

}  // namespace

std::vector<int64_t> ParseKeys(const std::string &text) {
  std::vector<int64_t> keys;
  std::size_t at = 0;
  // The end itself is let in, so an empty text or a trailing comma gives an empty part, which
  // ParseKey refuses.
  while (at <= text.size()) {
    std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string_view part(text.data() + at, comma - at);
    // The search starts at the second character, so a leading minus is a sign: -5 is one key, and
    // -5--3 splits into -5 and -3.
    const std::size_t dash = part.find('-', 1);
    const int64_t first = ParseKey(part.substr(0, dash), text);
    const int64_t last =
        dash == std::string_view::npos ? first : ParseKey(part.substr(dash + 1), text);
    // The span is capped before the loop fills memory: one range gives at most 1,000,001 keys.
    // Repeated keys stay in the result, and StageInput drops them.
    if (last < first || last - first > 1'000'000)
      throw UsageError("--delete \"" + text + "\": a range runs upwards");
    for (int64_t k = first; k <= last; ++k) keys.push_back(k);
    at = comma + 1;
  }
  return keys;
}

void UseStoredCustomDefinition(FleetStore &store) {
  auto text = store.Setting(kCustomDefinition);
  // No stored definition is no error here; only one that is there and fails to load is.
  if (text && !LoadCustomDefinition(*text))
    throw std::runtime_error("the stored custom table definition does not load");
}

void UseCustomDefinitionFile(FleetStore &store, const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that does not open sets the fail state without end of file, which is what this test
  // catches.
  if (!in.good() && !in.eof()) throw UsageError(path + ": cannot read the custom table definition");
  if (text.size() > 1024 * 1024)
    throw UsageError(path + ": a custom table definition of over 1 MiB");
  auto stored = store.Setting(kCustomDefinition);
  // The comparison is byte for byte, so even a changed space counts as another definition once
  // custom batches exist. Without such batches the new text may replace the old.
  if (stored && *stored != text && store.HasBatchesOf("custom")) {
    throw UsageError(path + ": the custom batches staged so far were read with another definition; "
                            "their records would mean something else under this one");
  }
  // Loading comes before SetSetting, so a text that the library refuses is never kept for later
  // runs.
  if (!LoadCustomDefinition(text))
    throw UsageError(path + ": not a custom table definition the library can load");
  if (!stored || *stored != text) store.SetSetting(kCustomDefinition, text);
}

Batch StageInput(FleetStore &store, const BatchInput &input) {
  const TableFunctions *table = FindTable(input.table);
  if (!table) {
    throw UsageError("table \"" + input.table +
                     "\": use plu, barcode, class, dept, unit, scp, tr1 or custom");
  }
  Batch b;
  b.table = input.table;
  b.scope = CheckedScope(store, input.scope);
  b.stagedAt = NowMs();
  // The staging time is also passed as the present, so an empty time and the word now give the
  // same instant.
  b.effectiveAt = input.at.empty() ? b.stagedAt : ParseLocalTime(input.at, b.stagedAt);
  b.source = input.source;
  b.replaces = input.deleteMissing;
  std::vector<BatchRecord> records;
  std::map<int64_t, std::string> places;
  try {
    if (!input.file.empty()) records = ReadRecords(*table, input, places);
  } catch (const common::InputError &e) {
    throw UsageError(e.what());
  }
  CheckCodePages(store, input, records, places);
  // Counted before the deletions join the same vector.
  b.puts = static_cast<int64_t>(records.size());
  if (!input.deleteKeys.empty()) {
    std::set<int64_t> put;
    for (const BatchRecord &r : records) put.insert(r.key);
    const std::vector<int64_t> keys = ParseKeys(input.deleteKeys);
    // The set makes overlapping ranges count once: 10-12,11 adds three deletions, not four.
    for (int64_t k : std::set<int64_t>(keys.begin(), keys.end())) {
      if (put.count(k))
        throw UsageError("key " + std::to_string(k) + " is both in the file and in --delete");
      records.push_back({k, std::nullopt});
      ++b.deletes;
    }
  }
  // With replaces set an empty batch has a meaning of its own, so it passes.
  if (records.empty() && !b.replaces)
    throw UsageError("nothing to stage: the file has no records and --delete none");
  // Keys are unique by now, so the order is fully determined whatever the order of the file.
  std::sort(records.begin(), records.end(),
            [](const BatchRecord &x, const BatchRecord &y) { return x.key < y.key; });
  b.id = store.StageBatch(b, records);
  return b;
}

}  // namespace vantrel::fleet
