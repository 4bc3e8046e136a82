// The reconciler: brings every enabled scale to its desired records, each
// on its own link and worker thread, retries the ones that fail with
// exponential back-off and jitter, and verifies every scale on a schedule.
// Results are written by one committer, several syncs to a transaction.
//
// Many reconcilers may share one database. A scale is synced only under a
// lease the reconciler claimed for it, renewed while the sync runs and
// given up in the transaction that writes its result; a sync whose lease
// is lost stops, and its result is not written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "fleet_plans.h"
#include "plan/clock.h"

namespace vantrel::fleet {

struct ReconcileOptions {
  int concurrency = 64;
  int64_t retryMinMs = 30'000;
  int64_t retryMaxMs = 900'000;
  int64_t verifyEveryMs = 86'400'000;  // 0: never on a schedule
  bool verifyAfterSync = false;
  int64_t pollMs = 1000;  // how often to look for changes other programs made
  // How often while the database's notifications arrive, which wake the
  // reconciler at once: the poll is then only a fall-back.
  int64_t notifiedPollMs = 30'000;
  int deadlineMs = 0;
  int64_t leaseMs = 60'000;
  std::string serverName = "vantrel-fleet";
  std::vector<std::string> groups;  // the only scales it claims; empty: all
};

// What the status page and the API show of one scale.
struct ScaleView {
  ScaleConfig scale;
  ScaleState state;
  std::string shownState;  // ok, pending, syncing, failing, unreachable, disabled
  int64_t pending = 0;
  std::string driver;  // the server that holds its lease now; empty: none
};

struct FleetCounters {
  int64_t attempts = 0;
  int64_t failures = 0;
  int64_t recordsSent = 0;
  int64_t leasesLost = 0;  // syncs whose result was not written: the lease was gone
  double secondsTotal = 0;
  std::vector<double> durations;  // of the last syncs, for the histogram
  int64_t roundTrips = 0;         // with the database server
  std::string databaseError;      // the last one, while the database cannot be reached
};

// The state a person reads: disabled, syncing, failing, unreachable, pending or ok.
std::string ShownState(const ScaleConfig &scale, const ScaleState &state, int64_t pending,
                       bool running);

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
  // returns when each has been tried once. False when any failed or was
  // driven by another server meanwhile (see Busy).
  bool RunOnce(const std::vector<std::string> &scales, bool verify);
  // After RunOnce: the scales another server was driving, and its name.
  std::map<std::string, std::string> Busy();

  // The fleet as this reconciler knows it, at once, from memory.
  std::vector<ScaleView> View();
  // The whole fleet as the database has it now, whichever server drives
  // each scale: for the pages and the API.
  std::vector<ScaleView> FleetView();
  FleetCounters Counters();
  // The servers on the database that renewed their leases lately.
  std::vector<ServerSeen> Servers();
  const LeaseHolder &Me() const { return me_; }

 private:
  // How long a claimed lease counts as held here without a renewal: less
  // than the database's reckoning, so a server cut off stops first.
  struct LeaseClock {
    std::atomic<int64_t> validUntil{0};  // SteadyMs
    std::atomic<bool> lost{false};
    int64_t LeftMs() const { return lost ? 0 : std::max<int64_t>(0, validUntil - SteadyMs()); }
    bool Holds() const { return LeftMs() > 0; }
  };
  struct Job {
    SyncJob sync;
    int64_t attemptId = 0;
    int64_t startedAt = 0;
    ScaleState before;
    std::shared_ptr<LeaseClock> lease;
  };
  // One pass of sync or verify.
  struct Pass {
    std::set<int64_t> remaining;
    bool verify = false;
    std::map<std::string, std::string> busy;
  };
  void Loop();
  void Worker();
  void Committer();
  void KeepLeases();
  void StartThreads();
  // Reloads what other programs may have changed; true when anything did.
  bool Refresh(bool force);
  // Claims and starts the syncs that are due, as many as there are free
  // workers; returns when to look again (ms since 1970). Called with lock
  // held, which it lets go while it talks to the database.
  int64_t LaunchDue(std::unique_lock<std::mutex> &lock, int64_t now, Pass *pass);
  // The job for a scale when it is due now; next comes earlier where it
  // will be due sooner.
  std::optional<Job> DueJob(const ScaleConfig &scale, int64_t now, const Pass *pass, int64_t &next);
  bool InGroups(const ScaleConfig &scale) const;
  bool VerifyDue(const ScaleConfig &scale, const ScaleState &state, int64_t now) const;
  int64_t NextVerifyAt(const ScaleConfig &scale, const ScaleState &state) const;
  SyncCommit Judge(const Job &job, const SyncResult &result, int64_t now);
  void Written(const Job &job, const SyncCommit &commit, int64_t now);
  int64_t Backoff(int failures);
  int64_t LeaseMargin() const;
  void NoteDatabase(const std::string &error);

  FleetStore &store_;
  ReconcileOptions options_;
  LeaseHolder me_;
  StagingGate gate_;
  Planner planner_;
  int64_t startedAt_;
  std::unique_ptr<ChangeListener> listener_;

  std::mutex mutex_;  // everything below
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::condition_variable renewNow_;
  bool woken_ = true;    // look at the database again
  bool replan_ = false;  // a sync ended: plan again from memory
  bool stopping_ = false;
  DesiredSet desired_;
  std::vector<ScaleConfig> scales_;
  std::map<int64_t, std::size_t> scaleIndex_;  // into scales_, by id
  std::size_t rotation_ = 0;                   // where the next look over the scales starts
  std::map<int64_t, ScaleState> states_;
  std::map<int64_t, int64_t> pending_;
  std::map<int64_t, std::map<std::string, Held>> held_;
  std::map<int64_t, Lease> leases_;  // other servers', as last seen
  // Results written here so far, and the count as each scale's last one
  // was written: a reload that began before a result does not undo it.
  uint64_t written_ = 0;
  std::map<int64_t, uint64_t> writtenAt_;
  std::set<int64_t> running_;
  std::map<int64_t, std::shared_ptr<LeaseClock>> ownLeases_;
  std::deque<Job> jobs_;
  std::vector<std::pair<Job, SyncResult>> done_;
  std::vector<std::pair<Job, SyncCommit>> unwritten_;  // to try again once the database answers
  int64_t changeCounter_ = -1;
  int64_t reloadedAt_ = 0;
  FleetCounters counters_;
  std::condition_variable jobReady_;
  std::condition_variable doneReady_;
  Pass lastPass_;

  std::vector<std::thread> threads_;
};

}  // namespace vantrel::fleet
