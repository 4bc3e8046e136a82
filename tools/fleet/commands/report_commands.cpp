// history and audit: the price-accuracy record. The audit keeps one row per
// scale and table for a state confirmed whole; the records it stood for are
// the desired records of that state, which the batches keep, so the rows
// per record are made here, when they are asked for.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "batch_input.h"
#include "commands.h"
#include "errors.h"
#include "records.h"
#include "row_files.h"
#include "serve/fleet_plans.h"
#include "store/record_pack.h"
#include "sync/code_page.h"

namespace vantrel::fleet {
namespace {

// A record's cells: a desired one (stored) has its texts neutral, one a
// scale held has them in the scale's code page.
std::vector<common::Cell> CellsOf(const NeutralLayout &layout, const std::string &bytes,
                                  bool stored, const std::string &codePage) {
  if (stored)
    return common::RecordCells(layout.Neutral(), bytes.data(), common::TextEncoding("UTF-8"), 1);
  try {
    return common::RecordCells(layout.Scale(), bytes.data(), common::TextEncoding(codePage), 1);
  } catch (const common::InputError &) {
    return common::RecordCells(layout.Scale(), bytes.data(), common::TextEncoding("ISO-8859-1"), 1);
  }
}

// A record as the fields that differ from a fresh one: "Price=2.49 Name=Apples".
std::string Summary(const std::string &table, const std::optional<std::string> &packed, bool stored,
                    const std::string &codePage) {
  if (!packed) return "(none)";
  const TableFunctions *functions = FindTable(table);
  if (!functions) return "";
  const NeutralLayout layout(table);
  auto bytes = UnpackRecord(*packed, stored ? layout.Size() : functions->recordSize);
  if (!bytes) return "(damaged)";
  const common::TableFields &fields = layout.Scale();
  std::vector<common::Cell> cells, defaults;
  try {
    cells = CellsOf(layout, *bytes, stored, codePage);
    defaults = CellsOf(layout, layout.Fresh(functions->init), true, codePage);
  } catch (const common::DecodeError &) {
    return "(a text that is not " + (stored ? std::string("UTF-8") : codePage) + ")";
  }
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].text == defaults[i].text && !fields.Fields()[i].key) continue;
    if (!out.empty()) out += ' ';
    out += fields.Fields()[i].name + "=" + cells[i].text;
  }
  return out;
}

struct AuditLine {
  int64_t at;
  std::string scale, table;
  int64_t key;
  std::string how;
  std::optional<int64_t> batch;
  std::optional<std::string> record;  // none: the key is absent
  bool stored = false;                // a desired record, not one the scale held
};

// Every record a scale's audit rows stand for, in order: a state confirmed
// whole gives a line for each key that it changed against the state before.
void Expand(const DesiredSet &desired, const std::vector<AuditRow> &rows, int64_t since,
            const std::function<bool(int64_t key)> &wanted,
            const std::function<void(const AuditLine &)> &emit) {
  std::map<std::string, std::optional<Held>> marks;  // per table
  for (const AuditRow &a : rows) {
    auto table = desired.Table(a.table);
    const Member member{a.scale, GroupsFromText(a.groups)};
    if (a.key) {
      if (a.at >= since && wanted(*a.key))
        emit({a.at, a.scale, a.table, *a.key, a.how, std::nullopt, a.record, false});
      continue;
    }
    if (!a.activation) {
      marks[a.table].reset();
      continue;
    }
    std::optional<Held> &before = marks[a.table];
    if (table && a.at >= since) {
      const std::set<int64_t> keys = before && before->groups == a.groups
                                         ? table->Touched(before->activation, *a.activation, member)
                                         : table->Keys(*a.activation, member);
      for (int64_t key : keys) {
        if (!wanted(key)) continue;
        auto now = table->Effective(key, *a.activation, member);
        if (!now) continue;
        if (before && before->groups == a.groups) {
          auto was = table->Effective(key, before->activation, member);
          if (was && was->batchId == now->batchId && a.how == "download") continue;
        }
        emit({a.at, a.scale, a.table, key, a.how, now->batchId,
              now->record ? std::optional<std::string>(*now->record) : std::nullopt, true});
      }
    }
    before = Held{*a.activation, a.groups, {}};
  }
}

DesiredSet LoadDesired(FleetStore &store) {
  UseStoredCustomDefinition(store);
  DesiredSet desired;
  desired.Refresh(store);
  return desired;
}

}  // namespace

int History(const GlobalOptions &options, const std::string &scale, const std::string &table,
            const std::string &key) {
  if (!key.empty() && table.empty()) throw UsageError("--key needs --table");
  auto store = OpenStore(options);
  const auto found = store->FindScale(scale);
  if (!found) throw UsageError("no scale is named \"" + scale + "\"");
  const std::string codePage = found->codePage;
  const std::optional<int64_t> only =
      key.empty() ? std::nullopt : std::optional<int64_t>(ParseKeys(key).at(0));
  const DesiredSet desired = LoadDesired(*store);
  std::printf("%-19s %-8s %10s %-9s %6s  %s\n", "SINCE", "TABLE", "KEY", "HOW", "BATCH", "RECORD");
  Expand(
      desired, store->AuditOf(scale, table), 0, [&](int64_t k) { return !only || k == *only; },
      [&](const AuditLine &l) {
        std::printf("%-19s %-8s %10lld %-9s %6s  %s\n", FormatLocalTime(l.at).c_str(),
                    l.table.c_str(), static_cast<long long>(l.key), l.how.c_str(),
                    l.batch ? std::to_string(*l.batch).c_str() : "-",
                    Summary(l.table, l.record, l.stored, codePage).c_str());
      });
  return kExitOk;
}

int Audit(const GlobalOptions &options, const std::string &since, const std::string &format) {
  if (format != "table" && format != "csv" && format != "json")
    throw UsageError("--format: use table, csv or json");
  auto store = OpenStore(options);
  const int64_t from = ParseLocalTime(since, NowMs());
  const DesiredSet desired = LoadDesired(*store);
  std::map<std::string, std::vector<AuditRow>> perScale;
  std::map<std::string, std::string> codePages;  // a removed scale's held texts read as the default
  for (const ScaleConfig &s : store->Scales()) codePages[s.name] = s.codePage;
  // Earlier rows too: a state confirmed before the time is what later
  // changes are measured against.
  store->EachAuditSince(0, [&](const AuditRow &a) { perScale[a.scale].push_back(a); });
  common::RowTable out;
  out.columns = {"time", "scale", "table", "key", "how", "batch", "record"};
  for (const auto &[scale, rows] : perScale) {
    Expand(
        desired, rows, from, [](int64_t) { return true; },
        [&](const AuditLine &l) {
          out.rows.push_back(
              {{FormatLocalTime(l.at)},
               {l.scale},
               {l.table},
               {std::to_string(l.key), common::Cell::Type::Number},
               {l.how},
               {l.batch ? std::to_string(*l.batch) : ""},
               {l.record ? Summary(l.table, l.record, l.stored,
                                   codePages.count(l.scale) ? codePages[l.scale] : kDefaultCodePage)
                         : "(absent)"}});
        });
  }
  common::WriteRows(std::cout, out,
                    format == "csv"    ? common::Format::Csv
                    : format == "json" ? common::Format::Json
                                       : common::Format::Table);
  return kExitOk;
}

}  // namespace vantrel::fleet
