// The leases of FleetStore: which server drives which scale, until when,
// reckoned by the database's clock.
#include "fleet_store.h"
#include "id_lists.h"
#include "store_rows.h"
#include "plan/clock.h"

namespace vantrel::fleet {

// Takes the database's reading to fall midway between the two local ones, which cancels an even
// network delay. With before 1000, after 1100 and database 5060, the offset is 5060 - 1050 = 4010.
// Called with mutex_ held, as it writes the shared offset.
void FleetStore::MeasureClock() {
  const int64_t before = NowMs();
  const int64_t database = db_->ClockMs();
  const int64_t after = NowMs();
  clockOffset_ = database - (before + after) / 2;
  clockMeasuredAt_ = after;
}

int64_t FleetStore::DatabaseNow() {
  std::lock_guard lock(mutex_);
  return DatabaseNowLocked();
}

// For callers that already hold mutex_; DatabaseNow is the same for those that do not. Usually
// costs no query: it adds the kept offset to the local clock.
int64_t FleetStore::DatabaseNowLocked() {
  // Measured again now and then: the offset moves only as the clocks drift.
  if (clockMeasuredAt_ == 0 || NowMs() - clockMeasuredAt_ > 60'000) MeasureClock();
  return NowMs() + clockOffset_;
}

int64_t FleetStore::LocalTime(int64_t databaseMs) {
  std::lock_guard lock(mutex_);
  // Called only to refresh the offset where it is stale; the time it returns is not needed. With
  // an offset of 4010, database time 65060 becomes 61050 here.
  DatabaseNowLocked();
  return databaseMs - clockOffset_;
}

// Returns only the ids won, which may be fewer than asked: scales under a live lease are left out.
// It updates existing rows and inserts none, so an id without a row in scale_leases is never won.
std::vector<int64_t> FleetStore::Claim(const std::vector<int64_t> &ids, const LeaseHolder &me,
                                       int64_t ms) {
  if (ids.empty()) return {};
  std::lock_guard lock(mutex_);
  const int64_t now = DatabaseNowLocked();
  // A lease is free from the very millisecond it expires: one taken at 100000 for 60000 ms can be
  // claimed at 160000, when Renew, which asks for expires_at > now, already refuses it. The ids
  // are numbered from $5 because four fixed values come first.
  const std::string sql =
      "UPDATE scale_leases SET holder = $1, token = $2, expires_at = $3 WHERE scale_id IN "
      "(SELECT scale_id FROM scale_leases WHERE scale_id IN " +
      IdList(5) + " AND (token = '' OR expires_at <= $4)" + std::string(db_->SkipLocked()) +
      ") RETURNING scale_id";
  std::vector<DbStatement> statements;
  for (DbParams &params : IdListParams(ids, {me.name, me.token, now + ms, now})) {
    statements.push_back({sql, std::move(params)});
  }
  Transaction t(*db_);
  std::vector<int64_t> claimed;
  for (const DbOutcome &o : t.CommitWith(statements)) {
    for (const DbRow &r : o.rows) claimed.push_back(r[0].Int());
  }
  return claimed;
}

// Extends every live lease under this token and returns their scale ids; a scale missing from the
// result is no longer held. A lease that ran out is not revived, even if nobody else has claimed
// it. The same commit marks the server as seen, also when it holds no lease.
std::vector<int64_t> FleetStore::Renew(const LeaseHolder &me, const std::string &groups,
                                       int64_t startedAt, int64_t ms) {
  std::lock_guard lock(mutex_);
  const int64_t now = DatabaseNowLocked();
  Transaction t(*db_);
  auto outcomes = t.CommitWith({
      {"UPDATE scale_leases SET expires_at = $2 WHERE token = $1 AND expires_at > $3 RETURNING scale_id",
       {me.token, now + ms, now}},
      {"INSERT INTO fleet_servers (token, name, groups, started_at, seen_at) VALUES ($1, $2, $3, $4, $5) "
       "ON CONFLICT (token) DO UPDATE SET seen_at = excluded.seen_at",
       {me.token, me.name, groups, startedAt, now}},
      // Servers not seen for a day are gone; their rows would only grow.
      {"DELETE FROM fleet_servers WHERE seen_at < $1", {now - 86'400'000}},
  });
  std::vector<int64_t> held;
  // The first outcome belongs to the lease UPDATE, so that statement must stay first in the list.
  for (const DbRow &r : outcomes.at(0).rows) held.push_back(r[0].Int());
  return held;
}

// Takes no lock and opens no transaction: the caller holds mutex_ and decides what commits
// together with the release. Returns the ids whose lease was still under this token, so a caller
// can tell which were lost.
std::set<int64_t> FleetStore::GiveUp(const std::vector<int64_t> &ids, const LeaseHolder &me,
                                     bool onlyLive) {
  const std::string sql =
      "UPDATE scale_leases SET holder = '', token = '', expires_at = 0 WHERE token = $1 AND "
      "expires_at > $2 AND scale_id IN " +
      IdList(3) + " RETURNING scale_id";
  std::vector<DbStatement> statements;
  // With 0 the expiry test passes for any lease with a positive expiry, so one that ran out but
  // still carries this token is cleared too.
  const int64_t now = onlyLive ? DatabaseNowLocked() : 0;
  for (DbParams &params : IdListParams(ids, {me.token, now}))
    statements.push_back({sql, std::move(params)});
  std::set<int64_t> given;
  for (const DbOutcome &o : db_->ExecAll(statements)) {
    for (const DbRow &r : o.rows) given.insert(r[0].Int());
  }
  return given;
}

void FleetStore::Release(const std::vector<int64_t> &ids, const LeaseHolder &me) {
  if (ids.empty()) return;
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  GiveUp(ids, me, /*onlyLive=*/false);
  t.Commit();
}

// Clears the leases of all servers, whatever their token or expiry, so it is only for a caller
// that knows no other server is running. One transaction keeps the leases, the attempts and the
// server list in step.
void FleetStore::TakeOverAlone(int64_t at) {
  std::lock_guard lock(mutex_);
  Transaction t(*db_);
  t.CommitWith({
      {"UPDATE scale_leases SET holder = '', token = '', expires_at = 0 WHERE token <> ''", {}},
      {"UPDATE sync_attempts SET ended_at = $1, result = 'interrupted', "
       "error = 'the service stopped during the sync' WHERE result = 'running'",
       {at}},
      {"DELETE FROM fleet_servers", {}},
  });
}

std::map<int64_t, Lease> FleetStore::Leases() {
  std::lock_guard lock(mutex_);
  const int64_t now = DatabaseNowLocked();
  std::map<int64_t, Lease> leases;
  db_->Each(
      "SELECT scale_id, holder, expires_at FROM scale_leases WHERE token <> '' AND expires_at > $1",
      {now}, [&](const DbRow &r) {
        // Expiry is handed out in this machine's time, so callers compare it with their own clock.
        leases[r[0].Int()] = {r[1].Text(), r[2].Int() - clockOffset_};
      });
  return leases;
}

// Like Leases, but for the given scales; an id missing from the map has no live lease.
std::map<int64_t, Lease> FleetStore::LeasesOf(const std::vector<int64_t> &ids) {
  std::lock_guard lock(mutex_);
  const int64_t now = DatabaseNowLocked();
  const std::string sql =
      "SELECT scale_id, holder, expires_at FROM scale_leases WHERE token <> '' AND "
      "expires_at > $1 AND scale_id IN " +
      IdList(2);
  std::vector<DbStatement> statements;
  for (DbParams &params : IdListParams(ids, {now})) statements.push_back({sql, std::move(params)});
  std::map<int64_t, Lease> leases;
  for (const DbOutcome &o : db_->ExecAll(statements)) {
    for (const DbRow &r : o.rows) leases[r[0].Int()] = {r[1].Text(), r[2].Int() - clockOffset_};
  }
  return leases;
}

std::vector<ServerSeen> FleetStore::Servers(int64_t ms) {
  std::lock_guard lock(mutex_);
  const int64_t now = DatabaseNowLocked();
  std::vector<ServerSeen> servers;
  db_->Each(
      "SELECT name, groups, started_at, seen_at FROM fleet_servers WHERE seen_at >= $1 ORDER BY name, started_at",
      {now - ms}, [&](const DbRow &r) {
        servers.push_back({r[0].Text(), r[1].Text(), r[2].Int(), r[3].Int() - clockOffset_});
      });
  return servers;
}

// Removes only the server's row; its leases stay until Release or their expiry.
void FleetStore::Leave(const LeaseHolder &me) {
  std::lock_guard lock(mutex_);
  db_->Run("DELETE FROM fleet_servers WHERE token = $1", {me.token});
}

ScaleSnapshot FleetStore::SnapshotOf(const std::vector<int64_t> &ids) {
  ScaleSnapshot snapshot;
  if (ids.empty()) return snapshot;
  std::lock_guard lock(mutex_);
  const std::string in = IdList(1);
  std::vector<DbStatement> statements;
  for (const DbParams &params : IdListParams(ids)) {
    statements.push_back({"SELECT scale_id, " + std::string(kStateColumns) +
                              " FROM scale_state WHERE scale_id IN " + in,
                          params});
    statements.push_back(
        {"SELECT scale_id, table_name, activation, groups FROM held WHERE scale_id IN " + in,
         params});
    statements.push_back(
        {"SELECT scale_id, table_name, record_key, record FROM held_differences WHERE scale_id IN " +
             in,
         params});
  }
  const auto outcomes = db_->ExecAll(statements);
  // Each batch of ids added three statements, so outcomes come in threes: state, held tables,
  // differences. Adding a query above means changing this step and the offsets.
  for (std::size_t i = 0; i < outcomes.size(); i += 3) {
    for (const DbRow &r : outcomes[i].rows) snapshot.states[r[0].Int()] = StateOf(r, 1);
    // Held rows go in before their differences, because this assignment replaces the whole entry
    // and would wipe differences already added.
    for (const DbRow &r : outcomes[i + 1].rows)
      snapshot.held[r[0].Int()][r[1].Text()] = Held{r[2].Int(), r[3].Text(), {}};
    for (const DbRow &r : outcomes[i + 2].rows) AddDifference(snapshot.held, r);
  }
  return snapshot;
}

std::unique_ptr<ChangeListener> FleetStore::Listen(std::function<void()> changed) {
  std::lock_guard lock(mutex_);
  return db_->Listen(std::move(changed));
}

}  // namespace vantrel::fleet
