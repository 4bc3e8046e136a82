#include "pacer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <queue>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrel::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A host whose receive window is shut leaves a full send buffer; its answer
// is tried again this much later instead of holding up the lane.
constexpr auto kFullBufferRetry = std::chrono::milliseconds(1);
// How often a waiting connection looks whether the simulator stops.
constexpr auto kStopCheck = std::chrono::milliseconds(100);

}  // namespace

struct Pacer::Pending {
  Answer answer;
  std::size_t sent = 0;
  std::string bytes;      // the line being sent
  std::size_t taken = 0;  // of bytes, by the stack
  Clock::time_point lastProgress;

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool ok = false;
  bool cancelled = false;

  Clock::time_point Due(std::size_t line) const {
    return answer.start + answer.delay * static_cast<int64_t>(line + 1);
  }

  // Sends what is due; the time to come back, or none once the answer has
  // ended one way or the other.
  std::optional<Clock::time_point> Advance() {
    std::lock_guard lock(mutex);
    if (cancelled) return std::nullopt;
    const Clock::time_point now = Clock::now();
    while (sent < answer.count && Due(sent) <= now) {
      if (bytes.empty()) (*answer.lineBytes)(bytes, sent);
      platform::IoResult r =
          platform::SendRecordNow(*answer.socket, std::string_view(bytes).substr(taken));
      if (r.status != platform::IoResult::Status::Done) return Finish(false);
      if (r.bytes > 0) lastProgress = now;
      taken += r.bytes;
      if (taken < bytes.size()) {
        if (now - lastProgress >= answer.stallLimit) return Finish(false);
        return now + kFullBufferRetry;
      }
      bytes.clear();
      taken = 0;
      ++sent;
    }
    if (sent == answer.count) return Finish(true);
    return Due(sent);
  }

  std::optional<Clock::time_point> Finish(bool success) {
    done = true;
    ok = success;
    finished.notify_all();
    return std::nullopt;
  }
};

class Pacer::Lane {
 public:
  bool Start() {
    try {
      thread_ = std::thread([this] { Run(); });
      return true;
    } catch (const std::system_error &) {
      return false;
    }
  }

  void Add(const std::shared_ptr<Pending> &pending) {
    std::lock_guard lock(mutex_);
    queue_.push({pending->Due(0), pending});
    wake_.notify_one();
  }

 private:
  struct Entry {
    Clock::time_point due;
    std::shared_ptr<Pending> pending;
    bool operator>(const Entry &other) const { return due > other.due; }
  };

  [[noreturn]] void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (queue_.empty()) {
        wake_.wait(lock);
        continue;
      }
      const Clock::time_point due = queue_.top().due;
      if (Clock::now() < due) {
        wake_.wait_until(lock, due);
        continue;
      }
      Entry entry = queue_.top();
      queue_.pop();
      lock.unlock();
      std::optional<Clock::time_point> again = entry.pending->Advance();
      lock.lock();
      if (again) queue_.push({*again, std::move(entry.pending)});
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue_;
  std::thread thread_;
};

Pacer &Pacer::Shared() {
  // Never destroyed: its threads wait for work until the process ends.
  static Pacer *pacer = new Pacer();
  return *pacer;
}

Pacer::Pacer() {
  const std::size_t wanted = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
  lanes_ = std::make_unique<Lane[]>(wanted);
  while (laneCount_ < wanted && lanes_[laneCount_].Start()) ++laneCount_;
}

bool Pacer::Send(const Answer &answer, const StopSignal &stop) {
  if (answer.count == 0) return true;
  auto pending = std::make_shared<Pending>();
  pending->answer = answer;
  pending->lastProgress = Clock::now();
  if (laneCount_ == 0) {
    // No thread of its own to wait on: paced from the caller's thread.
    while (std::optional<Clock::time_point> again = pending->Advance()) {
      if (stop.Wake().WaitUntil(*again)) return false;
    }
    return pending->ok;
  }
  static std::atomic<std::size_t> next{0};
  lanes_[next.fetch_add(1, std::memory_order_relaxed) % laneCount_].Add(pending);
  std::unique_lock lock(pending->mutex);
  while (!pending->done) {
    if (pending->finished.wait_for(lock, kStopCheck) == std::cv_status::timeout && !pending->done) {
      lock.unlock();
      const bool stopping = stop.WaitFor(0);
      lock.lock();
      if (stopping && !pending->done) {
        // The lane drops the answer when it next comes to it, and from now
        // on does not touch the socket.
        pending->cancelled = true;
        return false;
      }
    }
  }
  return pending->ok;
}

}  // namespace vantrel::sim
