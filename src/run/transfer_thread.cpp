#include "run/transfer_thread.h"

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
    task.window->Post({TransferMessage::Kind::Done, task.row, result});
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
