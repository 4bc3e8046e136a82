#include "run/transfer_thread.h"

#include <map>
#include <system_error>

#include "platform/socket.h"

namespace vantrel {

void RunTransferThread(TransferTask &task) noexcept {
  int result = 0;
  // The error slot is per thread and a thread may serve several rows of one
  // link: each row starts clean so it reports only what its own worker saw.
  platform::SetLastSocketError(0);
  if (task.link) task.link->exchange.downloadUnconfirmed = false;
  // A row is one host call on its link: the link's transfer deadline runs
  // from the row's start, and the run's cancel ends it early.
  if (task.link)
    task.link->exchange.deadline.Arm(task.link->exchange.transferDeadlineMs, task.cancelled);
  try {
    result = (*task.worker)(task);
  } catch (...) {
    result = 0;
  }
  // The flag goes with the run; the link must not point at it afterwards.
  if (task.link) task.link->exchange.deadline.Arm(0);
  // A row that succeeded has no error: what the checks on its way met (a
  // time-out that ended a wait) is no failure of its own.
  TransferMessage done{TransferMessage::Kind::Done, task.row, result};
  if (result == 0) {
    done.error = platform::LastSocketError();
    done.unconfirmed = task.link && task.link->exchange.downloadUnconfirmed;
  }
  try {
    task.window->Post(done);
  } catch (...) {
    // Out of memory while queueing: nothing sound is left to do here.
  }
}

std::vector<std::vector<std::size_t>> RowsByLink(const std::vector<CClient *> &links) {
  std::vector<std::vector<std::size_t>> groups;
  std::map<CClient *, std::size_t> groupOfLink;
  for (std::size_t row = 0; row < links.size(); ++row) {
    if (links[row]) {
      auto [at, added] = groupOfLink.try_emplace(links[row], groups.size());
      if (!added) {
        groups[at->second].push_back(row);
        continue;
      }
    }
    groups.push_back({row});
  }
  return groups;
}

bool StartTransferThread(const TaskGroup &group, std::thread &out) {
  try {
    out = std::thread([group] {
      for (TransferTask *task : group) RunTransferThread(*task);
    });
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

}  // namespace vantrel
