// What one worker thread of a window run receives: its link, its row, the
// table argument, and the counters it reports through.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "protocol/client.h"
#include "protocol/transfer.h"
#include "run/message_queue.h"

namespace vantrel {

// What a transfer worker tells its window. Progress carries the counts it
// was posted with, so the window shows the steps in order, never a count
// that the worker had not yet reached when it posted.
struct TransferMessage {
  enum class Kind {
    Progress,   // done of total
    Done,       // the row's last message: its result
    Cancelled,  // the host cancelled the run (KQ_CancelWindowRun)
  };
  Kind kind = Kind::Done;
  int row = 0;
  int result = 0;     // Done
  int error = 0;      // Done: the last socket error the worker saw
  int32_t done = 0;   // Progress
  int32_t total = 0;  // Progress
  // Done, with result 0: every line of the download went out, but the
  // scale did not answer the confirming exchange after it (error tells how:
  // ETIMEDOUT when it kept silent, ECONNRESET when it hung up), so the
  // scale may not hold what was sent. A view can give this as the reason.
  bool unconfirmed = false;
};

using TransferQueue = MessageQueue<TransferMessage>;
struct TransferTask;

// A table worker: runs the transfer on its task's link, returns non-zero for
// success. It writes only Done and Total of its own task.
using TransferWorker = std::function<int(TransferTask &task)>;

struct TransferTask {
  const TransferWorker *worker = nullptr;
  CClient *link = nullptr;  // may be null
  TransferQueue *window = nullptr;
  int row = 0;
  int32_t param = 0;
  // The run's cancel flag, which the row's link is armed with; null for
  // none.
  const std::atomic<bool> *cancelled = nullptr;
  // Done and Total belong to the worker's thread; the window learns them
  // from the messages.
  int32_t done = 0;
  int32_t total = 0;

  void PostProgress() { window->Post({TransferMessage::Kind::Progress, row, 0, 0, done, total}); }
};

// Adapts the transfer engine's observer to a task: Started sets Total,
// Progress sets Done and posts. Posts are spaced out: the first
// kStepsAlwaysPosted steps are posted, so a short transfer shows every one,
// and after that at most one per kProgressIntervalMs. Hundreds of workers
// posting every record took the window's queue lock and woke its thread
// once per record, more than the transfers themselves cost; a row that
// changes every few milliseconds looks just as live. A step held back is
// posted when the observer goes, at the end of the transfer and before its
// result, so a row always ends on the count its worker reached.
class TaskObserver : public TransferObserver {
 public:
  static constexpr int32_t kStepsAlwaysPosted = 16;
  static constexpr int64_t kProgressIntervalMs = 4;

  explicit TaskObserver(TransferTask &task) : task_(task) {}
  ~TaskObserver() override {
    if (!held_) return;
    try {
      task_.PostProgress();
    } catch (...) {
      // Out of memory while queueing: the row keeps its last shown count.
    }
  }
  TaskObserver(const TaskObserver &) = delete;
  TaskObserver &operator=(const TaskObserver &) = delete;

  void Started(int32_t total) override { task_.total = total; }
  void Progress(int32_t done) override {
    task_.done = done;
    if (posted_ >= kStepsAlwaysPosted) {
      const int64_t now = platform::MonotonicMs();
      if (now - lastPostMs_ < kProgressIntervalMs) {
        held_ = true;
        return;
      }
      lastPostMs_ = now;
    }
    held_ = false;
    ++posted_;
    task_.PostProgress();
  }

 private:
  TransferTask &task_;
  int64_t lastPostMs_ = 0;
  int32_t posted_ = 0;
  bool held_ = false;
};

}  // namespace vantrel
