#include "ui/transfer_thread.h"

#include <system_error>

namespace vantrel {

void RunTransferThread(TransferTask &task) noexcept {
  int result = 0;
  try {
    result = (*task.worker)(task);
  } catch (...) {
    result = 0;
  }
  task.finished.store(true, std::memory_order_release);
  try {
    task.window->Post({WM_TRANSFER_DONE, task.row, result});
  } catch (...) {
    // Out of memory while queueing: nothing sound is left to do here.
  }
}

bool StartTransferThread(TransferTask &task, std::thread &out) {
  try {
    out = std::thread([&task] { RunTransferThread(task); });
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

}  // namespace vantrel
