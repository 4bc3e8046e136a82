/*
 * Reads database rows into the fleet's structs by column position, so a query must list its
 * columns in the order of the matching constant in the header.
 */
#include "store_rows.h"

namespace vantrel::fleet {

Batch BatchOf(const DbRow &r) {
  Batch b;
  b.id = r[0].Int();
  b.table = r[1].Text();
  b.scope = {ParseScopeKind(r[2].Text()).value_or(ScopeKind::All), r[3].Text()};
  b.effectiveAt = r[4].Int();
  b.stagedAt = r[5].Int();
  b.source = r[6].Text();
  b.replaces = r[7].Int() != 0;
  b.puts = r[8].Int();
  b.deletes = r[9].Int();
  b.activation = r[10].MaybeInt();
  b.textForm = r[11].Text();
  return b;
}

// With at = 2, state comes from column 2 and server from column 9.
ScaleState StateOf(const DbRow &r, std::size_t at) {
  ScaleState s;
  s.state = r[at].Text();
  s.failures = static_cast<int>(r[at + 1].Int());
  s.nextRetryAt = r[at + 2].MaybeInt();
  s.lastError = r[at + 3].Text();
  s.lastConfirmedAt = r[at + 4].MaybeInt();
  s.lastVerifiedAt = r[at + 5].MaybeInt();
  s.checkFirst = r[at + 6].Int() != 0;
  s.server = r[at + 7].Text();
  return s;
}

AuditRow AuditOfRow(const DbRow &r) {
  AuditRow a;
  a.id = r[0].Int();
  a.at = r[1].Int();
  a.scale = r[2].Text();
  a.table = r[3].Text();
  a.how = r[4].Text();
  a.activation = r[5].MaybeInt();
  a.groups = r[6].Text();
  a.key = r[7].MaybeInt();
  if (!r[8].IsNull()) a.record = r[8].Text();
  a.attemptId = r[9].MaybeInt();
  return a;
}

DbValue MaybeBytes(const std::optional<std::string> &bytes) {
  return bytes ? DbValue::Bytes(*bytes) : DbValue();
}

void AddDifference(std::map<int64_t, std::map<std::string, Held>> &held, const DbRow &r) {
  // A scale not yet in held gains an empty map here, even when its row is then dropped.
  auto &tables = held[r[0].Int()];
  auto found = tables.find(r[1].Text());
  if (found == tables.end()) return;
  // NULL is stored as an entry holding nullopt, so the key still counts as different.
  found->second.differences[r[2].Int()] =
      r[3].IsNull() ? std::nullopt : std::optional<std::string>(r[3].Text());
}

}  // namespace vantrel::fleet
