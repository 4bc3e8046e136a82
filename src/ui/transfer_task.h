// What one worker thread of a window run receives: its link, its row, the
// table argument, and the counters it reports through.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/client.h"
#include "protocol/transfer.h"
#include "ui/message_queue.h"

namespace vantrel {

// The two messages of a progress window. Progress carries the counts it was
// posted with, so the window shows every step in order, never a count that
// the worker had not yet reached when it posted.
inline constexpr uint32_t WM_TRANSFER_PROGRESS = 0x8064;
inline constexpr uint32_t WM_TRANSFER_DONE = 0x8065;

struct TransferMessage {
  uint32_t id = 0;
  int row = 0;
  int result = 0;  // WM_TRANSFER_DONE
  int32_t done = 0;   // WM_TRANSFER_PROGRESS
  int32_t total = 0;  // WM_TRANSFER_PROGRESS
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
  // Done and Total belong to the worker's thread; the window learns them
  // from the messages.
  int32_t done = 0;
  int32_t total = 0;

  void PostProgress() { window->Post({WM_TRANSFER_PROGRESS, row, 0, done, total}); }
};

// Adapts the transfer engine's observer to a task: Started sets Total,
// Progress sets Done and posts.
class TaskObserver : public TransferObserver {
 public:
  explicit TaskObserver(TransferTask &task) : task_(task) {}
  void Started(int32_t total) override { task_.total = total; }
  void Progress(int32_t done) override {
    task_.done = done;
    task_.PostProgress();
  }

 private:
  TransferTask &task_;
};

}  // namespace vantrel
