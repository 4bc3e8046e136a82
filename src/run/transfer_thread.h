// The worker threads of a window run. Each runs its tasks' workers in turn;
// after each one it posts its Done message with the worker's result and the
// socket error it left behind. Every link gets one thread: rows that name the same link take turns on it
// instead of sharing it unguarded.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "run/transfer_task.h"

namespace vantrel {

// The body of the thread wrapper for one task. A worker that throws counts
// as failed.
void RunTransferThread(TransferTask &task) noexcept;

// The rows of a window grouped for its threads, each group in row order:
// every row in a group of its own, except that rows naming the same non-null
// link share one.
std::vector<std::vector<std::size_t>> RowsByLink(const std::vector<CClient *> &links);

// The tasks of one thread, in row order; all name the same link.
using TaskGroup = std::vector<TransferTask *>;

// Starts the thread for a group; false when the system refused one. Tests
// replace it to see how the window copes with a thread that never started.
using ThreadStarter = std::function<bool(const TaskGroup &group, std::thread &out)>;
bool StartTransferThread(const TaskGroup &group, std::thread &out);

}  // namespace vantrel
