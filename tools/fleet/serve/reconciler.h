// The reconciler: brings every enabled scale to its desired records, each
// on its own link and worker thread, retries the ones that fail with
// exponential back-off and jitter, and verifies every scale on a schedule.
// Results are written by one committer, several syncs to a transaction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "clock.h"
#include "fleet_plans.h"

namespace vantrel::fleet {

struct ReconcileOptions {
  int concurrency = 64;
  int64_t retryMinMs = 30'000;
  int64_t retryMaxMs = 900'000;
  int64_t verifyEveryMs = 86'400'000;  // 0: never on a schedule
  bool verifyAfterSync = false;
  int64_t pollMs = 1000;  // how often to look for changes other programs made
  int deadlineMs = 0;
};

// What the status page and the API show of one scale.
struct ScaleView {
  ScaleConfig scale;
  ScaleState state;
  std::string shownState;  // ok, pending, syncing, failing, unreachable, disabled
  int64_t pending = 0;
};

struct FleetCounters {
  int64_t attempts = 0;
  int64_t failures = 0;
  int64_t recordsSent = 0;
  double secondsTotal = 0;
  std::vector<double> durations;  // of the last syncs, for the histogram
};

// The state a person reads: disabled, syncing, failing, unreachable, pending or ok.
std::string ShownState(const ScaleConfig &scale, const ScaleState &state, int64_t pending, bool running);

class Reconciler {
 public:
  Reconciler(FleetStore &store, ReconcileOptions options);
  ~Reconciler();

  // serve: runs until Stop.
  void Start();
  void Stop();
  // Something changed (a batch was staged): look again now.
  void Wake();

  // sync and verify: one pass over the named scales (all when empty);
  // returns when each has been tried once. False when any failed.
  bool RunOnce(const std::vector<std::string> &scales, bool verify);

  std::vector<ScaleView> View();
  FleetCounters Counters();

 private:
  struct Job {
    SyncJob sync;
    int64_t attemptId = 0;
    int64_t startedAt = 0;
    ScaleState before;
  };
  void Loop();
  void Worker();
  void Committer();
  // Reloads what other programs may have changed; true when anything did.
  bool Refresh(bool force);
  // Starts the syncs that are due; returns when to look again (ms since 1970).
  int64_t LaunchDue(int64_t now, const std::set<std::string> *only, bool verifyAll);
  bool VerifyDue(const ScaleConfig &scale, const ScaleState &state, int64_t now) const;
  int64_t NextVerifyAt(const ScaleConfig &scale, const ScaleState &state) const;
  SyncCommit Judge(const Job &job, const SyncResult &result, int64_t now);
  int64_t Backoff(int failures);

  FleetStore &store_;
  ReconcileOptions options_;
  StagingGate gate_;
  Planner planner_;
  int64_t startedAt_;

  std::mutex mutex_;  // everything below
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool woken_ = true;    // look at the database again
  bool replan_ = false;  // a sync ended: plan again from memory
  bool stopping_ = false;
  DesiredSet desired_;
  std::vector<ScaleConfig> scales_;
  std::map<int64_t, ScaleState> states_;
  std::map<int64_t, int64_t> pending_;
  std::map<int64_t, std::map<std::string, Held>> held_;
  std::set<int64_t> running_;
  std::deque<Job> jobs_;
  std::vector<std::pair<Job, SyncResult>> done_;
  int64_t changeCounter_ = -1;
  FleetCounters counters_;
  std::condition_variable jobReady_;
  std::condition_variable doneReady_;

  std::vector<std::thread> threads_;
};

}  // namespace vantrel::fleet
