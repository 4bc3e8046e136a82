#include "reconciler.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "clock.h"

namespace vantrel::fleet {

Reconciler::Reconciler(FleetStore &store, ReconcileOptions options)
    : store_(store), options_(options), startedAt_(NowMs()) {
  options_.concurrency = std::max(1, options_.concurrency);
  store_.EndInterruptedAttempts(startedAt_);
}

Reconciler::~Reconciler() { Stop(); }

void Reconciler::Start() {
  Refresh(true);
  threads_.emplace_back([this] { Committer(); });
  for (int i = 0; i < options_.concurrency; ++i) threads_.emplace_back([this] { Worker(); });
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
  for (std::thread &t : threads_) t.join();
  threads_.clear();
}

void Reconciler::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

bool Reconciler::Refresh(bool force) {
  const int64_t counter = store_.ChangeCounter();
  const bool others = counter != changeCounter_;
  changeCounter_ = counter;
  if (others || force) {
    auto scales = store_.Scales();
    auto states = store_.States();
    auto held = store_.AllHeld();
    std::lock_guard lock(mutex_);
    scales_ = std::move(scales);
    for (auto &[id, state] : states) {
      if (!running_.count(id)) states_[id] = state;
    }
    for (auto &[id, tables] : held) {
      if (!running_.count(id)) held_[id] = std::move(tables);
    }
  }
  const bool activated = store_.ActivateDue(NowMs()) > 0;
  if (!(others || force || activated)) return false;
  std::lock_guard lock(mutex_);
  if (desired_.Refresh(store_)) planner_.Forget();
  return true;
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

int64_t Reconciler::LaunchDue(int64_t now, const std::set<std::string> *only, bool verifyAll) {
  int64_t next = now + options_.pollMs;
  std::vector<Job> launch;
  for (const ScaleConfig &scale : scales_) {
    if (only && !only->empty() && !only->count(scale.name)) continue;
    if (!scale.enabled || running_.count(scale.id)) continue;
    const ScaleState &state = states_[scale.id];
    ScalePlan plan = planner_.Plan(desired_, scale, held_[scale.id]);
    pending_[scale.id] = plan.pending;
    if (plan.tables.empty()) continue;  // the fleet keeps nothing on it yet
    if (!only && state.nextRetryAt && *state.nextRetryAt > now) {
      next = std::min(next, *state.nextRetryAt);
      continue;
    }
    const bool verify = verifyAll || (options_.verifyAfterSync && plan.HasWork()) ||
                        (!only && VerifyDue(scale, state, now));
    if (!only && options_.verifyEveryMs > 0) next = std::min(next, std::max(now + 1, NextVerifyAt(scale, state)));
    if (!plan.HasWork() && !verify && !state.checkFirst) continue;
    Job job;
    job.sync = SyncJob{scale, Member{scale.name, scale.groups}, std::move(plan.tables), verify, state.checkFirst};
    job.startedAt = now;
    job.before = state;
    launch.push_back(std::move(job));
  }
  if (launch.empty()) return next;
  std::vector<std::string> names;
  for (const Job &job : launch) names.push_back(job.sync.scale.name);
  std::vector<int64_t> ids = store_.BeginAttempts(names, now);
  for (std::size_t i = 0; i < launch.size(); ++i) {
    launch[i].attemptId = ids[i];
    running_.insert(launch[i].sync.scale.id);
    jobs_.push_back(std::move(launch[i]));
  }
  jobReady_.notify_all();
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
    if (force || NowMs() >= nextPoll || (pendingAt && NowMs() >= *pendingAt)) {
      lock.unlock();
      Refresh(force);
      pendingAt = store_.NextPendingTime();
      lock.lock();
      nextPoll = NowMs() + options_.pollMs;
    }
    const int64_t now = NowMs();
    int64_t next = std::min(LaunchDue(now, nullptr, false), nextPoll);
    if (pendingAt) next = std::min(next, std::max(now + 1, *pendingAt));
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

void Reconciler::Committer() {
  std::unique_lock lock(mutex_);
  for (;;) {
    doneReady_.wait(lock, [&] { return !done_.empty() || (stopping_ && running_.empty()); });
    if (done_.empty()) return;
    auto finished = std::move(done_);
    done_.clear();
    const int64_t now = NowMs();
    std::vector<SyncCommit> commits;
    for (auto &[job, result] : finished) commits.push_back(Judge(job, result, now));
    lock.unlock();
    store_.CommitAll(commits);
    lock.lock();
    for (std::size_t i = 0; i < finished.size(); ++i) {
      const SyncCommit &c = commits[i];
      states_[c.scaleId] = c.state;
      auto &held = held_[c.scaleId];
      for (const std::string &table : c.lost) held.erase(table);
      for (const auto &[table, h] : c.held) held[table] = h;
      running_.erase(c.scaleId);
      pending_[c.scaleId] = planner_.Plan(desired_, finished[i].first.sync.scale, held).pending;
      ++counters_.attempts;
      if (c.result != "ok") ++counters_.failures;
      counters_.recordsSent += c.recordsSent;
      const double seconds = static_cast<double>(now - finished[i].first.startedAt) / 1000.0;
      counters_.secondsTotal += seconds;
      counters_.durations.push_back(seconds);
      if (counters_.durations.size() > 4096) counters_.durations.erase(counters_.durations.begin());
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
  threads_.emplace_back([this] { Committer(); });
  for (int i = 0; i < options_.concurrency; ++i) threads_.emplace_back([this] { Worker(); });
  const std::set<std::string> only(scales.begin(), scales.end());
  std::set<int64_t> tried;
  {
    std::unique_lock lock(mutex_);
    LaunchDue(NowMs(), &only, verify);
    tried = running_;
    idle_.wait(lock, [&] { return running_.empty(); });
  }
  Stop();
  std::lock_guard lock(mutex_);
  for (int64_t id : tried) {
    if (states_[id].failures > 0) return false;
  }
  return true;
}

std::vector<ScaleView> Reconciler::View() {
  std::lock_guard lock(mutex_);
  std::vector<ScaleView> views;
  for (const ScaleConfig &scale : scales_) {
    ScaleView v{scale, states_[scale.id], "", pending_[scale.id]};
    v.shownState = ShownState(v.scale, v.state, v.pending, running_.count(scale.id) > 0);
    views.push_back(std::move(v));
  }
  return views;
}

FleetCounters Reconciler::Counters() {
  std::lock_guard lock(mutex_);
  return counters_;
}

std::string ShownState(const ScaleConfig &scale, const ScaleState &state, int64_t pending, bool running) {
  if (!scale.enabled) return "disabled";
  if (running) return "syncing";
  if (state.failures > 0) return state.state;
  if (pending > 0) return "pending";
  return "ok";
}

}  // namespace vantrel::fleet
