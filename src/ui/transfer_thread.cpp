/*
 * Groups tasks so that those sharing a link run one after another on one thread, while separate
 * groups can run side by side.
 */
#include "ui/transfer_thread.h"

#include <map>
#include <system_error>

namespace vantrel {

void RunTransferThread(TransferTask &task) noexcept {
  int result = 0;
  try {
    result = (*task.worker)(task);
  } catch (...) {
    result = 0;
  }
  try {
    task.window->Post({WM_TRANSFER_DONE, task.row, result});
  } catch (...) {
    // Out of memory while queueing: nothing sound is left to do here.
  }
}

std::vector<TaskGroup> GroupByLink(const std::vector<TransferTask *> &tasks) {
  std::vector<TaskGroup> groups;
  std::map<CClient *, std::size_t> groupOfLink;
  for (TransferTask *task : tasks) {
    // A null link matches no other, so links A, null, A give the groups {0, 2} and {1}.
    if (task->link) {
      auto [at, added] = groupOfLink.try_emplace(task->link, groups.size());
      if (!added) {
        groups[at->second].push_back(task);
        continue;
      }
    }
    groups.push_back({task});
  }
  return groups;
}

bool StartTransferThread(const TaskGroup &group, std::thread &out) {
  try {
    // The lambda copies the pointers only; tasks and their windows must outlive the thread.
    out = std::thread([group] {
      for (TransferTask *task : group) RunTransferThread(*task);
    });
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

}  // namespace vantrel
