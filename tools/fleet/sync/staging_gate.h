// The library stages records in one list per table for the whole process,
// and a download reads that list while it runs. Links that send the same
// records share one staging; a link with other records for the same table
// waits until the list is free. Tables do not wait for each other.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "table_work.h"

namespace vantrel::fleet {

class StagingGate {
 public:
  // Runs send with the table's staging list holding exactly work's records.
  bool WithStaged(const std::shared_ptr<const TableWork> &work, const std::function<bool()> &send);

 private:
  struct Slot {
    std::shared_ptr<const TableWork> staged;
    int senders = 0;
  };
  std::mutex mutex_;
  std::condition_variable freed_;
  std::map<std::string_view, Slot> slots_;
};

}  // namespace vantrel::fleet
