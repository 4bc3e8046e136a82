// One worker thread per task: runs the worker, marks the task finished and
// posts WM_TRANSFER_DONE with the worker's result.
#pragma once

#include <functional>
#include <thread>

#include "ui/transfer_task.h"

namespace vantrel {

// The body of every worker thread. A worker that throws counts as failed.
void RunTransferThread(TransferTask &task) noexcept;

// Starts the thread for a task; false when the system refused one. Tests
// replace it to see how the window copes with a thread that never started.
using ThreadStarter = std::function<bool(TransferTask &task, std::thread &out)>;
bool StartTransferThread(TransferTask &task, std::thread &out);

}  // namespace vantrel
