// Everything the fleet keeps, behind one interface whose queries are
// written once for every engine. Every change that belongs together is one
// transaction, so a kill at any moment leaves either all of it or none.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database.h"
#include "plan/fleet_types.h"

namespace vantrel::fleet {

// A scale's standing as the status shows it.
struct ScaleState {
  std::string state =
      "pending";  // ok, pending, failing, unreachable (disabled comes from the scale)
  int failures = 0;
  std::optional<int64_t> nextRetryAt;
  std::string lastError;
  std::optional<int64_t> lastConfirmedAt;
  std::optional<int64_t> lastVerifiedAt;
  // Read the tables back before sending: the scale was away and may have
  // come back empty.
  bool checkFirst = false;
  std::string server;  // the server that synced it last
};

struct Attempt {
  int64_t id = 0;
  std::string scale;
  int64_t startedAt = 0;
  std::optional<int64_t> endedAt;
  int64_t recordsSent = 0;
  std::string result;  // running, ok, failed, interrupted
  std::string error;
  std::string server;
};

// A server as its leases name it: the name people read, and a token of
// this run alone, so that two servers given the same name never take each
// other's leases for their own.
struct LeaseHolder {
  std::string name;
  std::string token;
};

// A scale's lease as seen now: the server driving it, and when the lease
// runs out unless renewed (ms since 1970 by this machine's clock).
struct Lease {
  std::string holder;
  int64_t expiresAt = 0;
};

// A server that said it was alive, and when it last did.
struct ServerSeen {
  std::string name;
  std::string groups;
  int64_t startedAt = 0;
  int64_t seenAt = 0;  // by this machine's clock
};

// What the database holds of some scales now.
struct ScaleSnapshot {
  std::map<int64_t, ScaleState> states;
  std::map<int64_t, std::map<std::string, Held>> held;
};

// One row of the audit. A row without key speaks for the whole table: from
// `at` the scale holds the desired state as of activation for groups
// (download, verify, repair), or nothing known (how "lost"). A row with a
// key is one record: what a read-back found (drift, record none when
// missing) or what a repair sent.
struct AuditRow {
  int64_t id = 0;
  int64_t at = 0;
  std::string scale;
  std::string table;
  std::string how;
  std::optional<int64_t> activation;
  std::string groups;
  std::optional<int64_t> key;
  std::optional<std::string> record;
  std::optional<int64_t> attemptId;
};

// What one sync confirmed, written whole or not at all.
struct SyncCommit {
  int64_t scaleId = 0;
  int64_t attemptId = 0;
  int64_t endedAt = 0;
  int64_t recordsSent = 0;
  std::string result;  // ok or failed
  std::string error;
  std::string info;  // the scale's information, when read
  // Tables whose held mark is now set (their differences replaced).
  std::vector<std::pair<std::string, Held>> held;
  // Tables whose holdings are now unknown.
  std::vector<std::string> lost;
  std::vector<AuditRow> audit;
  ScaleState state;
};

class FleetStore {
 public:
  // Opens the database, running its migrations.
  explicit FleetStore(std::unique_ptr<Database> db);

  // Scales. Names are unique; AddScales adds all or none.
  void AddScales(const std::vector<ScaleConfig> &scales);
  bool RemoveScale(const std::string &name);
  bool SetEnabled(const std::string &name, bool enabled);
  std::vector<ScaleConfig> Scales();
  std::optional<ScaleConfig> FindScale(const std::string &name);
  std::vector<std::string> Groups();

  // Batches: stored with their records in one transaction; its id.
  int64_t StageBatch(Batch batch, const std::vector<BatchRecord> &records);
  std::vector<Batch> Batches();
  // Batches that took effect, in activation order, after activation `after`.
  std::vector<Batch> ActiveBatchesAfter(int64_t after);
  std::vector<BatchRecord> BatchRecords(int64_t batchId);
  // Gives every batch due by now its activation; returns how many.
  int64_t ActivateDue(int64_t now);
  std::optional<int64_t> NextPendingTime();

  // What each scale holds and how it stands.
  std::map<std::string, Held> HeldTables(int64_t scaleId);
  std::map<int64_t, std::map<std::string, Held>> AllHeld();
  ScaleState State(int64_t scaleId);
  std::map<int64_t, ScaleState> States();
  void SetState(int64_t scaleId, const ScaleState &state);

  // Attempts that start now by server, one transaction for all; their
  // ids. Whatever attempts of these scales still show as running were cut
  // short (their server died or lost the lease) and end as interrupted:
  // the caller holds the scales' leases.
  std::vector<int64_t> BeginAttempts(const std::vector<std::string> &scales, int64_t at,
                                     const std::string &server = "");
  // Attempts a killed process left running, ended as interrupted: for a
  // database only one service uses.
  void EndInterruptedAttempts(int64_t at);
  // Several syncs in one transaction, one flush to the disk for all. Each
  // is written only while me still holds its scale's lease, checked in the
  // same transaction, which also gives the lease up: a server whose lease
  // ran out cannot write over what another confirmed since. For each
  // commit, whether it was written.
  std::vector<bool> CommitAll(const std::vector<SyncCommit> &commits, const LeaseHolder &me);

  // Leases: at most one server drives a scale. Claim takes those of ids
  // whose lease is free or ran out, for ms, passing over the ones another
  // server is claiming at this very moment; the ids now held.
  std::vector<int64_t> Claim(const std::vector<int64_t> &ids, const LeaseHolder &me, int64_t ms);
  // Extends every lease of me that has not run out by ms, and says me is
  // alive; the scales still held.
  std::vector<int64_t> Renew(const LeaseHolder &me, const std::string &groups, int64_t startedAt,
                             int64_t ms);
  void Release(const std::vector<int64_t> &ids, const LeaseHolder &me);
  // Frees every lease and ends the attempts left running: only for a
  // database one service uses, whose last holder is gone for sure.
  void TakeOverAlone(int64_t at);
  // The leases held now, by scale.
  std::map<int64_t, Lease> Leases();
  std::map<int64_t, Lease> LeasesOf(const std::vector<int64_t> &ids);
  // Servers seen within the last ms; me leaving takes its row away.
  std::vector<ServerSeen> Servers(int64_t ms);
  void Leave(const LeaseHolder &me);
  // What the database holds of the scales now.
  ScaleSnapshot SnapshotOf(const std::vector<int64_t> &ids);
  // The database's clock, by this machine's, and this machine's time for
  // one of the database's: leases are reckoned by the database's clock.
  int64_t DatabaseNow();
  int64_t LocalTime(int64_t databaseMs);
  // Calls changed when another server or command changed what servers
  // plan from; null where the engine has no notifications (poll then).
  std::unique_ptr<ChangeListener> Listen(std::function<void()> changed);
  Database::Engine Engine() const { return db_->GetEngine(); }
  const std::string &Describe() const { return db_->Describe(); }
  int64_t RoundTrips() const { return db_->RoundTrips(); }

  std::vector<Attempt> Attempts(const std::string &scale, int limit);
  // Audit rows of a scale (all tables when table is empty), oldest first.
  std::vector<AuditRow> AuditOf(const std::string &scale, const std::string &table);
  void EachAuditSince(int64_t since, const std::function<void(const AuditRow &)> &each);

  int64_t ChangeCounter();

  // Named texts the fleet keeps beside its tables, such as the custom
  // table's definition.
  std::optional<std::string> Setting(const std::string &name);
  void SetSetting(const std::string &name, const std::string &value);
  bool HasBatchesOf(const std::string &table);

 private:
  void AppendCommit(const SyncCommit &commit, const std::string &server,
                    std::vector<DbStatement> &out);
  // The lease check of a commit, and its release: the ids among ids that
  // me held until now.
  std::set<int64_t> GiveUp(const std::vector<int64_t> &ids, const LeaseHolder &me, bool onlyLive);
  void WriteState(int64_t scaleId, const ScaleState &state);
  DbStatement StateStatement(int64_t scaleId, const ScaleState &state);
  // Something every server plans from changed: scales, batches, settings.
  void Touch();
  void MeasureClock();
  int64_t DatabaseNowLocked();
  std::map<int64_t, std::map<std::string, Held>> HeldWhere(const std::string &where,
                                                           const DbParams &params);
  std::vector<Batch> BatchesWhere(const std::string &where, const DbParams &params);

  std::mutex mutex_;  // one connection, used by one thread at a time
  std::unique_ptr<Database> db_;
  int64_t clockOffset_ = 0;  // the database's clock minus this machine's
  int64_t clockMeasuredAt_ = 0;
};

}  // namespace vantrel::fleet
