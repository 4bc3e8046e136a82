#include "reconciler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "fleet_status.h"

namespace vantrel::fleet {
namespace {

// A token no other run of any server has: 128 random bits.
std::string NewToken() {
  std::random_device random;
  std::string token;
  char hex[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(hex, sizeof hex, "%08x", random());
    token += hex;
  }
  return token;
}

}  // namespace

Reconciler::Reconciler(FleetStore &store, ReconcileOptions options)
    : store_(store),
      options_(std::move(options)),
      me_{options_.serverName, NewToken()},
      startedAt_(NowMs()) {
  options_.concurrency = std::max(1, options_.concurrency);
  // Servers sharing a fleet start their looks at different scales.
  rotation_ = std::hash<std::string>{}(me_.token);
  options_.leaseMs = std::max<int64_t>(options_.leaseMs, 300);
  // A SQLite file has one service (its lock says so): whatever leases and
  // attempts a killed one left are its own, and it is gone.
  if (store_.Engine() == Database::Engine::Sqlite) store_.TakeOverAlone(startedAt_);
}

Reconciler::~Reconciler() { Stop(); }

void Reconciler::StartThreads() {
  threads_.emplace_back([this] { Committer(); });
  threads_.emplace_back([this] { KeepLeases(); });
  for (int i = 0; i < options_.concurrency; ++i) threads_.emplace_back([this] { Worker(); });
}

void Reconciler::Start() {
  listener_ = store_.Listen([this] { Wake(); });
  Refresh(true);
  StartThreads();
  threads_.emplace_back([this] { Loop(); });
}

void Reconciler::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  jobReady_.notify_all();
  doneReady_.notify_all();
  renewNow_.notify_all();
  for (std::thread &t : threads_) t.join();
  threads_.clear();
  listener_.reset();
}

void Reconciler::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

int64_t Reconciler::LeaseMargin() const { return std::min<int64_t>(options_.leaseMs / 4, 5000); }

void Reconciler::NoteDatabase(const std::string &error) {
  if (!error.empty() && error != counters_.databaseError)
    std::fprintf(stderr, "vantrel-fleet: %s\n", error.c_str());
  if (error.empty() && !counters_.databaseError.empty())
    std::fprintf(stderr, "vantrel-fleet: the database answers again\n");
  counters_.databaseError = error;
}

bool Reconciler::Refresh(bool force) {
  const int64_t counter = store_.ChangeCounter();
  const bool others = counter != changeCounter_;
  changeCounter_ = counter;
  // With other servers on the database their results matter too: the
  // whole fleet is read again now and then, so plans seldom meet a scale
  // another server has brought up to date meanwhile.
  const bool shared =
      store_.Engine() != Database::Engine::Sqlite && NowMs() - reloadedAt_ >= 10 * options_.pollMs;
  if (others || force || shared) {
    uint64_t written = 0;
    {
      std::lock_guard lock(mutex_);
      written = written_;
    }
    auto scales = store_.Scales();
    auto states = store_.States();
    auto held = store_.AllHeld();
    auto leases = store_.Leases();
    std::lock_guard lock(mutex_);
    reloadedAt_ = NowMs();
    scales_ = std::move(scales);
    scaleIndex_.clear();
    for (std::size_t i = 0; i < scales_.size(); ++i) scaleIndex_[scales_[i].id] = i;
    // A sync that ended while the rows were read has its result in memory
    // already, newer than what was read: a state from before it, a mark it
    // replaced and its own lease, given up meanwhile, would make the scale
    // look due again, or held by a server until the lease ran out.
    const auto stale = [&](int64_t id) {
      auto at = writtenAt_.find(id);
      return running_.count(id) || (at != writtenAt_.end() && at->second > written);
    };
    for (auto &[id, state] : states) {
      if (!stale(id)) states_[id] = state;
    }
    for (auto &[id, tables] : held) {
      if (!stale(id)) held_[id] = std::move(tables);
    }
    leases_.clear();
    for (auto &[id, lease] : leases) {
      if (!stale(id)) leases_[id] = lease;
    }
  }
  const bool activated = store_.ActivateDue(NowMs()) > 0;
  if (!(others || force || activated || shared)) return false;
  std::lock_guard lock(mutex_);
  if (desired_.Refresh(store_)) planner_.Forget();
  // What each scale still needs, for the views: the launches look at only
  // as many scales as there are free workers.
  for (const ScaleConfig &scale : scales_) {
    if (!running_.count(scale.id))
      pending_[scale.id] = planner_.Plan(desired_, scale, held_[scale.id]).pending;
  }
  return true;
}

bool Reconciler::InGroups(const ScaleConfig &scale) const {
  if (options_.groups.empty()) return true;
  for (const std::string &g : scale.groups) {
    if (std::find(options_.groups.begin(), options_.groups.end(), g) != options_.groups.end())
      return true;
  }
  return false;
}

bool Reconciler::VerifyDue(const ScaleConfig &scale, const ScaleState &state, int64_t now) const {
  return options_.verifyEveryMs > 0 && now >= NextVerifyAt(scale, state);
}

int64_t Reconciler::NextVerifyAt(const ScaleConfig &scale, const ScaleState &state) const {
  if (state.lastVerifiedAt) return *state.lastVerifiedAt + options_.verifyEveryMs;
  // Spread over the period, so a thousand scales are not read back at once.
  const auto spread = static_cast<int64_t>(std::hash<std::string>{}(scale.name) %
                                           static_cast<uint64_t>(options_.verifyEveryMs));
  return startedAt_ + spread;
}

std::optional<Reconciler::Job> Reconciler::DueJob(const ScaleConfig &scale, int64_t now,
                                                  const Pass *pass, int64_t &next) {
  const ScaleState &state = states_[scale.id];
  ScalePlan plan = planner_.Plan(desired_, scale, held_[scale.id]);
  pending_[scale.id] = plan.pending;
  if (plan.tables.empty()) return std::nullopt;  // the fleet keeps nothing on it yet
  if (!pass && state.nextRetryAt && *state.nextRetryAt > now) {
    next = std::min(next, *state.nextRetryAt);
    return std::nullopt;
  }
  const bool verify = (pass && pass->verify) || (options_.verifyAfterSync && plan.HasWork()) ||
                      (!pass && VerifyDue(scale, state, now));
  if (!pass && options_.verifyEveryMs > 0)
    next = std::min(next, std::max(now + 1, NextVerifyAt(scale, state)));
  if (!plan.HasWork() && !verify && !state.checkFirst) return std::nullopt;
  Job job;
  job.sync = SyncJob{
      scale, Member{scale.name, scale.groups}, std::move(plan.tables), verify, state.checkFirst,
      {}};
  job.startedAt = now;
  job.before = state;
  return job;
}

int64_t Reconciler::LaunchDue(std::unique_lock<std::mutex> &lock, int64_t now, Pass *pass) {
  int64_t next = now + options_.pollMs;
  const std::size_t free = static_cast<std::size_t>(options_.concurrency) -
                           std::min(running_.size(), std::size_t(options_.concurrency));
  std::vector<int64_t> candidates;
  std::map<int64_t, const ScaleConfig *> byId;
  const auto consider = [&](const ScaleConfig &scale) {
    if ((pass && !pass->remaining.count(scale.id)) || running_.count(scale.id) ||
        byId.count(scale.id))
      return;
    byId[scale.id] = &scale;
    if (!scale.enabled || !InGroups(scale) || !DueJob(scale, now, pass, next)) {
      if (pass) pass->remaining.erase(scale.id);
      return;
    }
    if (auto lease = leases_.find(scale.id);
        lease != leases_.end() && lease->second.expiresAt > now) {
      if (pass) {
        pass->busy[scale.name] = lease->second.holder;
        pass->remaining.erase(scale.id);
      }
      next = std::min(next, lease->second.expiresAt);
      return;
    }
    candidates.push_back(scale.id);
  };
  // First the scales whose lease another server let run out: it died or
  // was cut off in the middle of their syncs, and they are taken over
  // before anything else.
  for (auto lapsed = leases_.begin(); lapsed != leases_.end() && candidates.size() < free;) {
    auto index = scaleIndex_.find(lapsed->first);
    if (lapsed->second.expiresAt > now || index == scaleIndex_.end()) {
      ++lapsed;
      continue;
    }
    const ScaleConfig &scale = scales_[index->second];
    lapsed = leases_.erase(lapsed);
    consider(scale);
  }
  // Then each look goes on where the last one stopped, and stops once the
  // free workers have their scales: a wave of syncs over many thousand
  // scales costs each ending sync a look at a few, not at all of them.
  const std::size_t n = scales_.size();
  std::size_t scanned = 0;
  for (; scanned < n && candidates.size() < free; ++scanned)
    consider(scales_[(rotation_ + scanned) % n]);
  if (n > 0) rotation_ = (rotation_ + scanned) % n;
  if (candidates.empty()) return next;

  // The database is asked without the lock: syncs that end meanwhile are
  // committed, and pages are served. Only this thread changes the scales.
  lock.unlock();
  const int64_t claimedAt = SteadyMs();
  std::vector<int64_t> claimed = store_.Claim(candidates, me_, options_.leaseMs);
  std::vector<int64_t> refused;
  for (int64_t id : candidates) {
    if (std::find(claimed.begin(), claimed.end(), id) == claimed.end()) refused.push_back(id);
  }
  auto leases = store_.LeasesOf(refused);
  ScaleSnapshot snapshot = store_.SnapshotOf(claimed);
  lock.lock();

  for (int64_t id : refused) {
    // Claimed by another server just now, or being claimed: looked at again
    // when its lease runs out, or shortly.
    auto found = leases.find(id);
    leases_[id] = found != leases.end() ? found->second : Lease{"", now + 200};
    if (pass && found != leases.end()) {
      pass->busy[byId[id]->name] = found->second.holder;
      pass->remaining.erase(id);
    }
  }
  // What the database holds now is what the plan starts from: another
  // server may have synced the scale since this one last looked.
  std::vector<Job> launch;
  std::vector<int64_t> release;
  for (int64_t id : claimed) {
    states_[id] = snapshot.states[id];
    held_[id] = snapshot.held[id];
    leases_.erase(id);
    if (pass) pass->remaining.erase(id);
    int64_t ignored = 0;
    auto job = DueJob(*byId[id], now, pass, ignored);
    if (!job) {
      release.push_back(id);
      continue;
    }
    job->lease = std::make_shared<LeaseClock>();
    job->lease->validUntil = claimedAt + options_.leaseMs - LeaseMargin();
    std::shared_ptr<LeaseClock> clock = job->lease;
    job->sync.leaseLeftMs = [clock] { return clock->LeftMs(); };
    launch.push_back(std::move(*job));
  }
  lock.unlock();
  store_.Release(release, me_);
  std::vector<std::string> names;
  for (const Job &job : launch) names.push_back(job.sync.scale.name);
  std::vector<int64_t> ids =
      launch.empty() ? std::vector<int64_t>{} : store_.BeginAttempts(names, now, me_.name);
  lock.lock();
  for (std::size_t i = 0; i < launch.size(); ++i) {
    launch[i].attemptId = ids[i];
    running_.insert(launch[i].sync.scale.id);
    ownLeases_[launch[i].sync.scale.id] = launch[i].lease;
    jobs_.push_back(std::move(launch[i]));
  }
  jobReady_.notify_all();
  // Refused scales may leave workers free: look again soon.
  if (!refused.empty()) next = std::min(next, now + 50);
  return next;
}

// Each pass plans every scale from what is in memory; the database is
// looked at only when woken from outside, when a batch is due, and every
// poll interval for what other programs changed, so that a wave of syncs
// finishing one after another costs no queries.
void Reconciler::Loop() {
  std::unique_lock lock(mutex_);
  int64_t nextPoll = 0;
  std::optional<int64_t> pendingAt;
  while (!stopping_) {
    const bool force = woken_;
    woken_ = false;
    replan_ = false;
    int64_t next = NowMs() + options_.pollMs;
    try {
      if (force || NowMs() >= nextPoll || (pendingAt && NowMs() >= *pendingAt)) {
        lock.unlock();
        Refresh(force);
        pendingAt = store_.NextPendingTime();
        lock.lock();
        const bool notified = listener_ && listener_->Live();
        nextPoll = NowMs() + (notified ? options_.notifiedPollMs : options_.pollMs);
      }
      const int64_t now = NowMs();
      next = std::min(LaunchDue(lock, now, nullptr), nextPoll);
      if (pendingAt) next = std::min(next, std::max(now + 1, *pendingAt));
      NoteDatabase("");
    } catch (const DbError &e) {
      if (!lock.owns_lock()) lock.lock();
      // Nothing is claimed or written until it answers again.
      NoteDatabase(e.what());
      nextPoll = NowMs() + options_.pollMs;
      woken_ = woken_ || force;
    }
    wake_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(1, next - NowMs())),
                   [&] { return stopping_ || woken_ || replan_; });
  }
}

void Reconciler::Worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    jobReady_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    SyncResult result;
    try {
      result = RunScaleSync(job.sync, gate_, LinkSettings{options_.deadlineMs});
    } catch (const std::exception &e) {
      result.error = e.what();
    }
    lock.lock();
    done_.emplace_back(std::move(job), std::move(result));
    doneReady_.notify_one();
  }
}

// Renews the leases of the running syncs a quarter of the lease time apart.
// A renewal the database does not confirm in time is a lost lease: the
// sync stops at its next step, before it sends anything more.
void Reconciler::KeepLeases() {
  std::unique_lock lock(mutex_);
  std::string groups = GroupsText(options_.groups);
  while (!stopping_) {
    auto leases = ownLeases_;
    lock.unlock();
    const int64_t sentAt = SteadyMs();
    std::optional<std::vector<int64_t>> held;
    std::string error;
    try {
      held = store_.Renew(me_, groups, startedAt_, options_.leaseMs);
    } catch (const DbError &e) {
      error = e.what();
    }
    lock.lock();
    if (!error.empty()) NoteDatabase(error);
    if (held) {
      for (auto &[id, clock] : leases) {
        if (std::find(held->begin(), held->end(), id) != held->end()) {
          clock->validUntil = sentAt + options_.leaseMs - LeaseMargin();
        } else {
          clock->lost = true;
        }
      }
    }
    // A quarter apart: a call on a scale starts with at least three
    // quarters of the lease before it, less the margin.
    renewNow_.wait_for(lock, std::chrono::milliseconds(options_.leaseMs / 4),
                       [&] { return stopping_; });
  }
  lock.unlock();
  try {
    store_.Leave(me_);
  } catch (const DbError &) {
    // Its row goes a day after it was last seen.
  }
  lock.lock();
}

void Reconciler::Written(const Job &job, const SyncCommit &c, int64_t now) {
  writtenAt_[c.scaleId] = ++written_;
  states_[c.scaleId] = c.state;
  auto &held = held_[c.scaleId];
  for (const std::string &table : c.lost) held.erase(table);
  for (const auto &[table, h] : c.held) held[table] = h;
  pending_[c.scaleId] = planner_.Plan(desired_, job.sync.scale, held).pending;
  ++counters_.attempts;
  if (c.result != "ok") ++counters_.failures;
  counters_.recordsSent += c.recordsSent;
  const double seconds = static_cast<double>(now - job.startedAt) / 1000.0;
  counters_.secondsTotal += seconds;
  counters_.durations.push_back(seconds);
  if (counters_.durations.size() > 4096) counters_.durations.erase(counters_.durations.begin());
}

void Reconciler::Committer() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto ready = [&] { return !done_.empty() || (stopping_ && running_.empty()); };
    if (unwritten_.empty()) {
      doneReady_.wait(lock, ready);
    } else {
      doneReady_.wait_for(lock, std::chrono::seconds(1), ready);  // then the unwritten again
    }
    if (done_.empty() && unwritten_.empty() && stopping_) return;
    const int64_t now = NowMs();
    std::vector<std::pair<Job, SyncCommit>> batch = std::move(unwritten_);
    unwritten_.clear();
    for (auto &[job, result] : done_) {
      SyncCommit commit = Judge(job, result, now);
      batch.emplace_back(std::move(job), std::move(commit));
    }
    done_.clear();
    // A result whose lease is gone here is not offered to the database:
    // another server may be driving the scale already.
    std::vector<std::pair<Job, SyncCommit>> offered;
    std::vector<SyncCommit> commits;
    for (auto &entry : batch) {
      if (entry.first.lease && !entry.first.lease->Holds()) {
        ++counters_.leasesLost;
        running_.erase(entry.second.scaleId);
        ownLeases_.erase(entry.second.scaleId);
        continue;
      }
      commits.push_back(entry.second);
      offered.push_back(std::move(entry));
    }
    std::vector<bool> written;
    std::string error;
    bool retry = false;
    if (!commits.empty()) {
      lock.unlock();
      try {
        written = store_.CommitAll(commits, me_);
      } catch (const DbUnavailable &e) {
        error = e.what();
        retry = true;
      } catch (const DbError &e) {
        error = e.what();  // not written: its scales are synced again
      }
      lock.lock();
    }
    if (retry && !stopping_) {
      NoteDatabase(error);
      unwritten_ = std::move(offered);
      continue;
    }
    if (!error.empty())
      std::fprintf(stderr, "vantrel-fleet: results not written: %s\n", error.c_str());
    for (std::size_t i = 0; i < offered.size(); ++i) {
      const SyncCommit &c = offered[i].second;
      if (i < written.size() && written[i]) {
        Written(offered[i].first, c, now);
      } else if (error.empty()) {
        ++counters_.leasesLost;
      }
      running_.erase(c.scaleId);
      ownLeases_.erase(c.scaleId);
    }
    replan_ = true;
    wake_.notify_all();
    idle_.notify_all();
  }
}

int64_t Reconciler::Backoff(int failures) {
  const int shift = std::min(failures - 1, 30);
  const int64_t base = std::min(options_.retryMaxMs, options_.retryMinMs << shift);
  // Half fixed, half random: scales that failed together do not all come
  // back at the same moment.
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<int64_t> jitter(0, base / 2);
  return base - base / 2 + jitter(random);
}

SyncCommit Reconciler::Judge(const Job &job, const SyncResult &result, int64_t now) {
  SyncCommit c;
  const ScaleConfig &scale = job.sync.scale;
  c.scaleId = scale.id;
  c.attemptId = job.attemptId;
  c.endedAt = now;
  c.recordsSent = result.sent;
  c.result = result.ok ? "ok" : "failed";
  c.error = result.error;
  // Written only when it changed: most syncs see the same scale again.
  if (result.info != scale.info) c.info = result.info;
  bool confirmed = false;
  for (const TableResult &t : result.tables) {
    const auto row = [&](const std::string &how) {
      AuditRow a;
      a.at = now;
      a.scale = scale.name;
      a.table = t.table;
      a.how = how;
      a.attemptId = job.attemptId;
      return a;
    };
    if (t.lost) c.audit.push_back(row("lost"));
    for (const auto &[key, record] : t.drift) {
      AuditRow a = row("drift");
      a.key = key;
      a.record = record;
      c.audit.push_back(std::move(a));
    }
    for (const PlannedRecord &r : t.repaired) {
      AuditRow a = row("repair");
      a.key = r.key;
      a.record = *r.record;
      c.audit.push_back(std::move(a));
    }
    if (t.held) {
      AuditRow a = row(t.how);
      a.activation = t.held->activation;
      a.groups = t.held->groups;
      c.audit.push_back(std::move(a));
      c.held.emplace_back(t.table, *t.held);
      confirmed = true;
    } else if (t.lost) {
      c.lost.push_back(t.table);
    }
  }
  ScaleState s = job.before;
  s.server = me_.name;
  if (confirmed) s.lastConfirmedAt = now;
  if (result.ok) {
    s.state = "ok";
    s.failures = 0;
    s.nextRetryAt.reset();
    s.lastError.clear();
    s.checkFirst = false;
    if (job.sync.verify) s.lastVerifiedAt = now;
  } else {
    s.state = result.connected ? "failing" : "unreachable";
    ++s.failures;
    s.nextRetryAt = now + Backoff(s.failures);
    s.lastError = result.error;
    s.checkFirst = s.checkFirst || !result.connected;
  }
  c.state = s;
  return c;
}

bool Reconciler::RunOnce(const std::vector<std::string> &scales, bool verify) {
  Refresh(true);
  StartThreads();
  struct StopAtEnd {
    Reconciler &r;
    ~StopAtEnd() { r.Stop(); }
  } stopAtEnd{*this};
  std::set<int64_t> tried;
  std::unique_lock lock(mutex_);
  Pass pass;
  pass.verify = verify;
  for (const ScaleConfig &s : scales_) {
    if (scales.empty() || std::find(scales.begin(), scales.end(), s.name) != scales.end())
      pass.remaining.insert(s.id);
  }
  while (!pass.remaining.empty() || !running_.empty()) {
    const std::set<int64_t> before = running_;
    const int64_t next = LaunchDue(lock, NowMs(), &pass);
    for (int64_t id : running_) {
      if (!before.count(id)) tried.insert(id);
    }
    if (pass.remaining.empty() && running_.empty()) break;
    const auto until =
        std::chrono::milliseconds(std::max<int64_t>(1, std::min(next, NowMs() + 1000) - NowMs()));
    idle_.wait_for(lock, until);
  }
  lastPass_ = pass;
  bool ok = pass.busy.empty();
  for (int64_t id : tried) {
    if (states_[id].failures > 0) ok = false;
  }
  return ok;
}

std::vector<ServerSeen> Reconciler::Servers() { return store_.Servers(options_.leaseMs); }

std::map<std::string, std::string> Reconciler::Busy() {
  std::lock_guard lock(mutex_);
  return lastPass_.busy;
}

std::vector<ScaleView> Reconciler::View() {
  std::lock_guard lock(mutex_);
  const int64_t now = NowMs();
  std::vector<ScaleView> views;
  for (const ScaleConfig &scale : scales_) {
    ScaleView v{scale, states_[scale.id], "", pending_[scale.id], ""};
    if (running_.count(scale.id)) {
      v.driver = me_.name;
    } else if (auto l = leases_.find(scale.id); l != leases_.end() && l->second.expiresAt > now) {
      v.driver = l->second.holder;
    }
    v.shownState = ShownState(v.scale, v.state, v.pending, !v.driver.empty());
    views.push_back(std::move(v));
  }
  return views;
}

std::vector<ScaleView> Reconciler::FleetView() {
  DesiredSet desired;
  {
    std::lock_guard lock(mutex_);
    desired = desired_;
  }
  return BuildViews(store_, desired, planner_);
}

FleetCounters Reconciler::Counters() {
  std::lock_guard lock(mutex_);
  FleetCounters c = counters_;
  c.roundTrips = store_.RoundTrips();
  return c;
}

std::string ShownState(const ScaleConfig &scale, const ScaleState &state, int64_t pending,
                       bool running) {
  if (!scale.enabled) return "disabled";
  if (running) return "syncing";
  if (state.failures > 0) return state.state;
  if (pending > 0) return "pending";
  return "ok";
}

}  // namespace vantrel::fleet
