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
  TableWork(const TableFunctions &table, TablePlan plan, std::shared_ptr<const DesiredTable> desired)
      : table_(table), plan_(std::move(plan)), desired_(std::move(desired)) {}

  const TableFunctions &Table() const { return table_; }
  const TablePlan &Plan() const { return plan_; }
  // The records to send, unpacked one after the other.
  const std::string &Bytes() const;

 private:
  const TableFunctions &table_;
  TablePlan plan_;
  std::shared_ptr<const DesiredTable> desired_;  // owns what the plan points to
  mutable std::once_flag unpacked_;
  mutable std::string bytes_;
};

}  // namespace vantrel::fleet
