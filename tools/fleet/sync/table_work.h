// One table's plan as the links send it: shared by every scale whose plan
// is the same, so that their records are unpacked and staged once.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "plan/plan.h"
#include "table_functions.h"

namespace vantrel::fleet {

class TableWork {
 public:
  // sameRecords: a work that sends the very same records (a plan for other
  // groups that comes to the same), whose unpacked records this one
  // shares, and with them one staging.
  TableWork(const TableFunctions &table, TablePlan plan,
            std::shared_ptr<const DesiredTable> desired,
            const std::shared_ptr<const TableWork> &sameRecords = nullptr);

  const TableFunctions &Table() const { return table_; }
  const TablePlan &Plan() const { return plan_; }
  // The records to send, unpacked one after the other; the same object
  // for works that share them.
  const std::string &Bytes() const;

 private:
  struct Records {
    std::once_flag unpacked;
    std::string bytes;
  };
  const TableFunctions &table_;
  TablePlan plan_;
  std::shared_ptr<const DesiredTable> desired_;  // owns what the plan points to
  std::shared_ptr<Records> records_;
};

// What identifies the records a plan sends: equal for two plans that send
// the same records in the same order.
std::string SentRecordsKey(const TablePlan &plan);

}  // namespace vantrel::fleet
