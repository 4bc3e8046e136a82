// Everything the fleet keeps, behind one interface whose queries are
// written once for every engine. Every change that belongs together is one
// transaction, so a kill at any moment leaves either all of it or none.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database.h"
#include "plan/fleet_types.h"

namespace vantrel::fleet {

// A scale's standing as the status shows it.
struct ScaleState {
  std::string state = "pending";  // ok, pending, failing, unreachable (disabled comes from the scale)
  int failures = 0;
  std::optional<int64_t> nextRetryAt;
  std::string lastError;
  std::optional<int64_t> lastConfirmedAt;
  std::optional<int64_t> lastVerifiedAt;
  // Read the tables back before sending: the scale was away and may have
  // come back empty.
  bool checkFirst = false;
};

struct Attempt {
  int64_t id = 0;
  std::string scale;
  int64_t startedAt = 0;
  std::optional<int64_t> endedAt;
  int64_t recordsSent = 0;
  std::string result;  // running, ok, failed, interrupted
  std::string error;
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

  // Attempts that start now, one transaction for all; their ids.
  std::vector<int64_t> BeginAttempts(const std::vector<std::string> &scales, int64_t at);
  // Attempts a killed process left running, ended as interrupted.
  void EndInterruptedAttempts(int64_t at);
  void Commit(const SyncCommit &commit);
  // Several syncs in one transaction: one flush to the disk for all.
  void CommitAll(const std::vector<SyncCommit> &commits);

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
  void CommitOne(const SyncCommit &commit);
  void WriteState(int64_t scaleId, const ScaleState &state);
  std::map<int64_t, std::map<std::string, Held>> HeldWhere(const std::string &where, const DbParams &params);
  std::vector<Batch> BatchesWhere(const std::string &where, const DbParams &params);

  std::mutex mutex_;  // one connection, used by one thread at a time
  std::unique_ptr<Database> db_;
};

}  // namespace vantrel::fleet
