/*
 * Unpacks the records of a plan into one buffer when they are first asked for, and lets several
 * works share that buffer. SentRecordsKey gives plans a key by which equal sets of records can be
 * recognised.
 */
#include "table_work.h"

#include <cstdint>
#include <stdexcept>

#include "store/record_pack.h"

namespace vantrel::fleet {

// With sameRecords, whichever work calls Bytes first fills the shared buffer from its own plan, so
// both plans must list the same records in the same order.
TableWork::TableWork(const TableFunctions &table, TablePlan plan,
                     std::shared_ptr<const DesiredTable> desired,
                     const std::shared_ptr<const TableWork> &sameRecords)
    : table_(table),
      plan_(std::move(plan)),
      desired_(std::move(desired)),
      records_(sameRecords ? sameRecords->records_ : std::make_shared<Records>()) {}

const std::string &TableWork::Bytes() const {
  Records &records = *records_;
  // Concurrent callers wait here until the buffer is complete.
  std::call_once(records.unpacked, [&] {
    records.bytes.reserve(plan_.send.size() * table_.recordSize);
    for (const PlannedRecord &r : plan_.send) {
      auto bytes = UnpackRecord(*r.record, table_.recordSize);
      if (!bytes)
        throw std::runtime_error("a stored " + std::string(table_.name) + " record is damaged");
      records.bytes += *bytes;
    }
  });
  return records.bytes;
}

std::string SentRecordsKey(const TablePlan &plan) {
  // The records live in the desired table, one object per key and batch:
  // their addresses tell them apart.
  std::string key = plan.table;
  key.push_back('|');
  for (const PlannedRecord &r : plan.send) {
    // An address identifies a record only while that record lives, so a key must not be compared
    // after its desired table is gone.
    const auto address = reinterpret_cast<std::uintptr_t>(r.record);
    key.append(reinterpret_cast<const char *>(&address), sizeof address);
  }
  return key;
}

}  // namespace vantrel::fleet
