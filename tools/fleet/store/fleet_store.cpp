/*
 * Turns calls on the store into SQL over a single connection, so methods that query it hold mutex_
 * for their whole run. The private helpers take no lock: the mutex is not recursive, and they
 * expect the caller to hold it. Changes of several steps open a Transaction and count only once
 * Commit is reached, so an early return or an exception drops them. Changes to scales, batches and
 * settings also call Touch before the commit. A batch is staged without an activation, numbered by
 * ActivateDue, and later shows up per scale in the held tables that CommitAll writes.
 */
#include "fleet_store.h"

#include "id_lists.h"
#include "migrations.h"
#include "store_rows.h"
#include "plan/clock.h"

namespace vantrel::fleet {
namespace {

// Servers exclude each other in ActivateDue only while they all pass this same number. Changing it
// would let a server still running with the old value give out activations at the same time.
constexpr int64_t kActivationLock = 0x76666c7400000002;

}  // namespace

// Migrate gets *db_ because db has already been moved from. If it throws, the constructor fails
// and no store exists over a schema it could not bring up to date.
FleetStore::FleetStore(std::unique_ptr<Database> db) : db_(std::move(db)) { Migrate(*db_); }

// Raises the generation that ChangeCounter falls back on, then notifies listeners. Call it with
// the mutex held and inside the transaction of the change itself, so that the raised number and
// the change become visible together or not at all.
void FleetStore::Touch() {
  db_->Run(
      "UPDATE fleet_meta SET value = CAST(CAST(value AS BIGINT) + 1 AS TEXT) WHERE name = 'generation'");
  db_->Notify();
}

// One transaction covers the whole list, so a name that is taken, even on the last scale, also
// undoes those inserted before it.
void FleetStore::AddScales(const std::vector<ScaleConfig> &scales) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  for (const ScaleConfig &s : scales) {
    // The query sees rows this transaction has already inserted, so a name that occurs twice
    // within the list is caught here too.
    if (db_->QueryOne("SELECT 1 FROM scales WHERE name = $1", {s.name})) {
      throw DbError("a scale named " + s.name + " exists already");
    }
    // The generated id has to come back before the group, lease and state rows can be built, which
    // is why this insert runs alone and the others go out together.
    auto id =
        db_->Query(
               "INSERT INTO scales (name, address, port, mode, buffer_size, timeout_ms, enabled, info, "
               "added_at, code_page) VALUES ($1, $2, $3, $4, $5, $6, $7, '', $8, $9) RETURNING id",
               {s.name, s.address, s.port, s.mode, s.bufferSize, s.timeoutMs, s.enabled, int64_t{0},
                s.codePage})
            .at(0)
            .at(0)
            .Int();
    std::vector<DbStatement> rows;
    for (const std::string &g : s.groups) {
      // A group listed twice for one scale is stored once instead of failing the whole list.
      rows.push_back(
          {"INSERT INTO scale_groups (scale_id, group_name) VALUES ($1, $2) ON CONFLICT DO NOTHING",
           {id, g}});
    }
    rows.push_back(
        {"INSERT INTO scale_leases (scale_id, holder, token, expires_at) VALUES ($1, '', '', 0)",
         {id}});
    // A default ScaleState gives the scale a row from the start: pending, no failures, no times.
    rows.push_back(StateStatement(id, ScaleState{}));
    db_->ExecAll(rows);
  }
  Touch();
  t.Commit();
}

bool FleetStore::RemoveScale(const std::string &name) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  // No row deleted means no such scale: the transaction ends uncommitted and the generation stays
  // as it was.
  if (db_->Run("DELETE FROM scales WHERE name = $1", {name}) == 0) return false;
  Touch();
  t.Commit();
  return true;
}

bool FleetStore::SetEnabled(const std::string &name, bool enabled) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  // The count is of rows matched by name, so setting the value a scale already has still returns
  // true and raises the generation.
  if (db_->Run("UPDATE scales SET enabled = $2 WHERE name = $1", {name, enabled}) == 0)
    return false;
  Touch();
  t.Commit();
  return true;
}

std::vector<ScaleConfig> FleetStore::Scales() {
  std::lock_guard lock(mutex_);
  std::vector<ScaleConfig> scales;
  // Maps a scale's id to its position in the vector, which is sorted by name. If ids 7 and 3 come
  // back in that order, at[7] is 0 and at[3] is 1, and the group rows, which carry only ids, find
  // their scale through it.
  std::map<int64_t, std::size_t> at;
  db_->Each(
      "SELECT id, name, address, port, mode, buffer_size, timeout_ms, enabled, info, code_page FROM scales "
      "ORDER BY name",
      {}, [&](const DbRow &r) {
        ScaleConfig s;
        s.id = r[0].Int();
        s.name = r[1].Text();
        s.address = r[2].Text();
        s.port = static_cast<int>(r[3].Int());
        s.mode = r[4].Text();
        s.bufferSize = static_cast<int>(r[5].Int());
        s.timeoutMs = static_cast<int>(r[6].Int());
        s.enabled = r[7].Int() != 0;
        s.info = r[8].Text();
        s.codePage = r[9].Text();
        // Taken before the push_back, when the size is still the index the scale is about to get.
        at[s.id] = scales.size();
        scales.push_back(std::move(s));
      });
  db_->Each("SELECT scale_id, group_name FROM scale_groups ORDER BY scale_id, group_name", {},
            [&](const DbRow &r) { scales[at.at(r[0].Int())].groups.push_back(r[1].Text()); });
  return scales;
}

// Takes no lock itself because Scales does, and locking twice on one thread would hang. It reads
// the whole fleet for one name, so call Scales once when looking up many.
std::optional<ScaleConfig> FleetStore::FindScale(const std::string &name) {
  for (ScaleConfig &s : Scales()) {
    if (s.name == name) return std::move(s);
  }
  return std::nullopt;
}

std::vector<std::string> FleetStore::Groups() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> groups;
  db_->Each("SELECT DISTINCT group_name FROM scale_groups ORDER BY group_name", {},
            [&](const DbRow &r) { groups.push_back(r[0].Text()); });
  return groups;
}

// The insert sets no activation, so even a batch whose effective time has passed waits for
// ActivateDue to number it.
int64_t FleetStore::StageBatch(Batch b, const std::vector<BatchRecord> &records) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  const int64_t id =
      db_->Query(
             "INSERT INTO batches (table_name, scope_kind, scope_name, effective_at, staged_at, source, replaces, "
             "puts, deletes, text_form) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
             {b.table, ScopeKindName(b.scope.kind), b.scope.name, b.effectiveAt, b.stagedAt,
              b.source, b.replaces, b.puts, b.deletes, b.textForm})
          .at(0)
          .at(0)
          .Int();
  std::vector<DbStatement> rows;
  for (const BatchRecord &r : records) {
    rows.push_back({"INSERT INTO batch_records (batch_id, record_key, record) VALUES ($1, $2, $3)",
                    {id, r.key, MaybeBytes(r.record)}});
    // Sends the records in portions so that the statement list stays small: 2500 records go out as
    // 1000, 1000 and 500. All portions share the transaction, so a failure in the last one takes
    // back the earlier ones and the batch row.
    if (rows.size() == 1000) {
      db_->ExecAll(rows);
      rows.clear();
    }
  }
  db_->ExecAll(rows);
  Touch();
  t.Commit();
  return id;
}

// The where text is pasted into the SQL, so pass only fixed text and put values in params. The
// caller holds mutex_.
std::vector<Batch> FleetStore::BatchesWhere(const std::string &where, const DbParams &params) {
  std::vector<Batch> batches;
  db_->Each("SELECT " + std::string(kBatchColumns) + " FROM batches " + where, params,
            [&](const DbRow &r) { batches.push_back(BatchOf(r)); });
  return batches;
}

std::vector<Batch> FleetStore::Batches() {
  std::lock_guard lock(mutex_);
  return BatchesWhere("ORDER BY id", {});
}

std::vector<Batch> FleetStore::ActiveBatchesAfter(int64_t after) {
  std::lock_guard lock(mutex_);
  // A pending batch has a NULL activation, which is never greater than a number, so it drops out.
  // Activations start at 1, so after = 0 gives every activated batch.
  return BatchesWhere("WHERE activation > $1 ORDER BY activation", {after});
}

std::vector<BatchRecord> FleetStore::BatchRecords(int64_t batchId) {
  std::lock_guard lock(mutex_);
  std::vector<BatchRecord> records;
  db_->Each("SELECT record_key, record FROM batch_records WHERE batch_id = $1 ORDER BY record_key",
            {batchId}, [&](const DbRow &r) {
              BatchRecord record{r[0].Int(), std::nullopt};
              // NULL becomes an absent record, kept apart from one that is present but empty.
              if (!r[1].IsNull()) record.record = r[1].Text();
              records.push_back(std::move(record));
            });
  return records;
}

int64_t FleetStore::ActivateDue(int64_t now) {
  std::lock_guard lock(mutex_);
  // This order decides the activation numbers: earlier effective time first, and for equal times
  // the lower id.
  constexpr std::string_view kDue =
      "WHERE activation IS NULL AND effective_at <= $1 ORDER BY effective_at, id";
  // Looked at without a lock first: most of the time nothing is due.
  if (BatchesWhere(std::string(kDue), {now}).empty()) return 0;
  Transaction t(*db_);
  // MAX + 1 under a lock that every server takes: two servers never give
  // out the same number, and the numbers become visible in their order, so
  // no server reads past one that is not committed yet.
  db_->LockUntilCommit(kActivationLock);
  // Read again under the lock, since another server may have activated some or all of these
  // batches after the first look. Using the first result would number them twice.
  auto due = BatchesWhere(std::string(kDue), {now});
  if (due.empty()) return 0;
  // MAX skips the NULLs of pending batches, and COALESCE gives 0 when nothing was ever activated,
  // so the first number handed out is 1.
  int64_t next = db_->QueryOne("SELECT COALESCE(MAX(activation), 0) FROM batches")->at(0).Int();
  std::vector<DbStatement> updates;
  // If the highest activation is 7 and two batches are due, they get 8 and 9 in the order of kDue.
  for (const Batch &b : due)
    updates.push_back({"UPDATE batches SET activation = $2 WHERE id = $1", {b.id, ++next}});
  db_->ExecAll(updates);
  Touch();
  t.Commit();
  return static_cast<int64_t>(due.size());
}

std::optional<int64_t> FleetStore::NextPendingTime() {
  std::lock_guard lock(mutex_);
  // MIN over no pending batch still returns one row, holding NULL, which MaybeInt turns into an
  // empty result. The time may already be past when a batch is due but not yet activated.
  auto row = db_->QueryOne("SELECT MIN(effective_at) FROM batches WHERE activation IS NULL");
  return row ? row->at(0).MaybeInt() : std::nullopt;
}

std::map<int64_t, std::map<std::string, Held>> FleetStore::AllHeld() {
  std::lock_guard lock(mutex_);
  return HeldWhere("", {});
}

std::map<std::string, Held> FleetStore::HeldTables(int64_t scaleId) {
  std::lock_guard lock(mutex_);
  // Indexing the returned map creates an empty entry for a scale that holds nothing, so the caller
  // gets an empty map and no error.
  return HeldWhere("WHERE scale_id = $1", {scaleId})[scaleId];
}

// The same condition and parameters run against held and held_differences, so where may name only
// columns that both tables have. The marks are read first, and the differences are then added to
// them.
std::map<int64_t, std::map<std::string, Held>> FleetStore::HeldWhere(const std::string &where,
                                                                     const DbParams &params) {
  std::map<int64_t, std::map<std::string, Held>> held;
  db_->Each("SELECT scale_id, table_name, activation, groups FROM held " + where, params,
            [&](const DbRow &r) {
              held[r[0].Int()][r[1].Text()] = Held{r[2].Int(), r[3].Text(), {}};
            });
  db_->Each("SELECT scale_id, table_name, record_key, record FROM held_differences " + where,
            params, [&](const DbRow &r) { AddDifference(held, r); });
  return held;
}

ScaleState FleetStore::State(int64_t scaleId) {
  std::lock_guard lock(mutex_);
  auto row = db_->QueryOne(
      "SELECT " + std::string(kStateColumns) + " FROM scale_state WHERE scale_id = $1", {scaleId});
  // The second argument is the column where the state fields begin: 0 here, 1 in States, whose
  // query puts scale_id first. A scale without a row reads as the default, pending.
  return row ? StateOf(*row, 0) : ScaleState{};
}

std::map<int64_t, ScaleState> FleetStore::States() {
  std::lock_guard lock(mutex_);
  std::map<int64_t, ScaleState> states;
  db_->Each("SELECT scale_id, " + std::string(kStateColumns) + " FROM scale_state", {},
            [&](const DbRow &r) { states[r[0].Int()] = StateOf(r, 1); });
  return states;
}

// Does not call Touch: a scale's standing is not something servers plan from, so it should not
// make them all plan again.
void FleetStore::SetState(int64_t scaleId, const ScaleState &state) {
  std::lock_guard lock(mutex_);
  WriteState(scaleId, state);
}

void FleetStore::WriteState(int64_t scaleId, const ScaleState &s) {
  const DbStatement statement = StateStatement(scaleId, s);
  db_->Run(statement.sql, statement.params);
}

// Only builds the statement, so that AddScales and AppendCommit can send it along with others. The
// upsert replaces the whole row: an empty optional writes NULL over an earlier time instead of
// keeping it.
DbStatement FleetStore::StateStatement(int64_t scaleId, const ScaleState &s) {
  return {
      "INSERT INTO scale_state (scale_id, state, failures, next_retry_at, last_error, last_confirmed_at, "
      "last_verified_at, check_first, server) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
      "ON CONFLICT (scale_id) DO UPDATE SET state = excluded.state, failures = excluded.failures, "
      "next_retry_at = excluded.next_retry_at, last_error = excluded.last_error, "
      "last_confirmed_at = excluded.last_confirmed_at, last_verified_at = excluded.last_verified_at, "
      "check_first = excluded.check_first, server = excluded.server",
      {scaleId, s.state, s.failures, DbValue::Maybe(s.nextRetryAt), s.lastError,
       DbValue::Maybe(s.lastConfirmedAt), DbValue::Maybe(s.lastVerifiedAt), s.checkFirst,
       s.server}};
}

// Returns the ids in the order of scales. Names must be distinct, since a second mention would end
// the attempt just begun for the first.
std::vector<int64_t> FleetStore::BeginAttempts(const std::vector<std::string> &scales, int64_t at,
                                               const std::string &server) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  std::vector<DbStatement> statements;
  for (const std::string &scale : scales) {
    // Must come before the insert, or it would also end the new attempt, which is stored as
    // running.
    statements.push_back({"UPDATE sync_attempts SET ended_at = $2, result = 'interrupted', "
                          "error = 'its server stopped or lost the scale during the sync' "
                          "WHERE scale_name = $1 AND result = 'running'",
                          {scale, at}});
    statements.push_back(
        {"INSERT INTO sync_attempts (scale_name, started_at, records_sent, result, error, server) "
         "VALUES ($1, $2, 0, 'running', '', $3) RETURNING id",
         {scale, at, server}});
  }
  std::vector<int64_t> ids;
  // The updates return no rows and are passed over; only the inserts yield an id. Two scales make
  // four outcomes and two ids.
  for (const DbOutcome &o : db_->ExecAll(statements)) {
    if (!o.rows.empty()) ids.push_back(o.rows.at(0).at(0).Int());
  }
  t.Commit();
  return ids;
}

void FleetStore::EndInterruptedAttempts(int64_t at) {
  std::lock_guard lock(mutex_);
  db_->Run("UPDATE sync_attempts SET ended_at = $1, result = 'interrupted', "
           "error = 'the service stopped during the sync' WHERE result = 'running'",
           {at});
}

// Appends statements without running any, and trusts that the caller has checked the lease. Their
// order matters, as later ones build on the deletes before them.
void FleetStore::AppendCommit(const SyncCommit &c, const std::string &server,
                              std::vector<DbStatement> &out) {
  out.push_back(
      {"UPDATE sync_attempts SET ended_at = $2, records_sent = $3, result = $4, error = $5 WHERE id = $1",
       {c.attemptId, c.endedAt, c.recordsSent, c.result, c.error}});
  // An empty info means it was not read this time, so the stored text stays.
  if (!c.info.empty())
    out.push_back({"UPDATE scales SET info = $2 WHERE id = $1", {c.scaleId, c.info}});
  // Goes before the held tables, so a table named in both lists ends up held.
  for (const std::string &table : c.lost) {
    out.push_back({"DELETE FROM held WHERE scale_id = $1 AND table_name = $2", {c.scaleId, table}});
    out.push_back({"DELETE FROM held_differences WHERE scale_id = $1 AND table_name = $2",
                   {c.scaleId, table}});
  }
  for (const auto &[table, held] : c.held) {
    out.push_back(
        {"INSERT INTO held (scale_id, table_name, activation, groups) VALUES ($1, $2, $3, $4) "
         "ON CONFLICT (scale_id, table_name) DO UPDATE SET activation = excluded.activation, "
         "groups = excluded.groups",
         {c.scaleId, table, held.activation, held.groups}});
    // Old differences go before the new ones are inserted; otherwise records that now agree with
    // the desired state would still be listed as different.
    out.push_back({"DELETE FROM held_differences WHERE scale_id = $1 AND table_name = $2",
                   {c.scaleId, table}});
    for (const auto &[key, record] : held.differences) {
      out.push_back(
          {"INSERT INTO held_differences (scale_id, table_name, record_key, record) VALUES ($1, $2, $3, $4)",
           {c.scaleId, table, key, MaybeBytes(record)}});
    }
  }
  for (const AuditRow &a : c.audit) {
    out.push_back(
        {"INSERT INTO audit (at, scale_name, table_name, how, activation, groups, record_key, record, "
         "attempt_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
         {a.at, a.scale, a.table, a.how, DbValue::Maybe(a.activation), a.groups,
          DbValue::Maybe(a.key), MaybeBytes(a.record), DbValue::Maybe(a.attemptId)}});
  }
  // The commit is const, so a copy carries the name of the server that wrote it, whatever its
  // state said before.
  ScaleState state = c.state;
  state.server = server;
  out.push_back(StateStatement(c.scaleId, state));
}

// The result matches commits by position. For scales 4 and 9, when the lease on 9 has run out, it
// is {true, false}, and only the statements for 4 are sent.
std::vector<bool> FleetStore::CommitAll(const std::vector<SyncCommit> &commits,
                                        const LeaseHolder &me) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  std::vector<int64_t> ids;
  for (const SyncCommit &c : commits) ids.push_back(c.scaleId);
  // Gives up the leases in the same transaction as the writes, so if a statement below fails, the
  // leases are not given up either.
  const std::set<int64_t> held = GiveUp(ids, me, /*onlyLive=*/true);
  std::vector<bool> written;
  std::vector<DbStatement> statements;
  for (const SyncCommit &c : commits) {
    written.push_back(held.count(c.scaleId) > 0);
    // A commit without its lease writes nothing, not even the end of its attempt; the next
    // BeginAttempts for that scale marks the attempt as interrupted.
    if (written.back()) AppendCommit(c, me.name, statements);
  }
  db_->ExecAll(statements);
  t.Commit();
  return written;
}

std::vector<Attempt> FleetStore::Attempts(const std::string &scale, int limit) {
  std::lock_guard lock(mutex_);
  std::vector<Attempt> attempts;
  db_->Each(
      "SELECT id, scale_name, started_at, ended_at, records_sent, result, error, server FROM sync_attempts "
      "WHERE scale_name = $1 ORDER BY started_at DESC, id DESC LIMIT $2",
      {scale, limit}, [&](const DbRow &r) {
        attempts.push_back({r[0].Int(), r[1].Text(), r[2].Int(), r[3].MaybeInt(), r[4].Int(),
                            r[5].Text(), r[6].Text(), r[7].Text()});
      });
  return attempts;
}

std::vector<AuditRow> FleetStore::AuditOf(const std::string &scale, const std::string &table) {
  std::lock_guard lock(mutex_);
  std::vector<AuditRow> rows;
  db_->Each(
      "SELECT " + std::string(kAuditColumns) +
          " FROM audit WHERE scale_name = $1 AND ($2 = '' OR table_name = $2) ORDER BY at, id",
      {scale, table}, [&](const DbRow &r) { rows.push_back(AuditOfRow(r)); });
  return rows;
}

// The callback runs while mutex_ is held, so it must not call back into the store. The row lives
// only for the call; copy what should outlast it.
void FleetStore::EachAuditSince(int64_t since, const std::function<void(const AuditRow &)> &each) {
  std::lock_guard lock(mutex_);
  db_->Each("SELECT " + std::string(kAuditColumns) + " FROM audit WHERE at >= $1 ORDER BY at, id",
            {since}, [&](const DbRow &r) { each(AuditOfRow(r)); });
}

std::optional<std::string> FleetStore::Setting(const std::string &name) {
  std::lock_guard lock(mutex_);
  // The prefix keeps settings apart from the store's own rows in fleet_meta: a setting called
  // generation is stored as setting:generation and cannot overwrite the counter.
  auto row = db_->QueryOne("SELECT value FROM fleet_meta WHERE name = $1", {"setting:" + name});
  return row ? std::optional<std::string>(row->at(0).Text()) : std::nullopt;
}

void FleetStore::SetSetting(const std::string &name, const std::string &value) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  db_->Run(
      "INSERT INTO fleet_meta (name, value) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET value = excluded.value",
      {"setting:" + name, value});
  Touch();
  t.Commit();
}

bool FleetStore::HasBatchesOf(const std::string &table) {
  std::lock_guard lock(mutex_);
  // Pending batches count as well as activated ones.
  return db_->QueryOne("SELECT 1 FROM batches WHERE table_name = $1", {table}).has_value();
}

// Uses the engine's own counter where there is one. Otherwise it reads the number that Touch
// raises, so there a SetState or CommitAll does not show.
int64_t FleetStore::ChangeCounter() {
  std::lock_guard lock(mutex_);
  if (auto counter = db_->ChangeCounter()) return *counter;
  return std::stoll(
      db_->QueryOne("SELECT value FROM fleet_meta WHERE name = 'generation'")->at(0).Text());
}

}  // namespace vantrel::fleet
