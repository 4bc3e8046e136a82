// A table's process-wide staging list. As each record is staged, while it is
// still in the caches, the list notes whether the wire carries it as it is:
// a download then knows at once whether it must refuse, where reading a big
// staging once more from memory before its first line would cost a fifth of
// sending it. The staging itself still takes every record.
#pragma once

#include <cstddef>

#include "protocol/record_list.h"
#include "protocol/schema.h"

namespace vantrel {

class StagingList {
 public:
  explicit StagingList(const TableSchema &schema)
      : schema_(schema), records_(schema.recordSize), check_(schema) {}

  // Empties the list.
  void Restart() {
    records_.Clear();
    notTravelling_ = 0;
    noted_ = true;
  }
  void Stage(const void *record) {
    records_.Append(record);
    if (noted_ && !check_.Travels(record)) ++notTravelling_;
  }
  // The schema's fields have changed (a custom definition was loaded): the
  // notes no longer hold, and until the list restarts a download checks
  // every record itself.
  void SchemaChanged() {
    check_ = RecordCheck(schema_);
    noted_ = false;
  }
  bool EveryRecordTravels() const;

  std::size_t Count() const { return records_.Count(); }
  const void *At(std::size_t i) const { return records_.At(i); }
  const RecordList &Records() const { return records_; }

 private:
  const TableSchema &schema_;
  RecordList records_;
  RecordCheck check_;
  std::size_t notTravelling_ = 0;
  bool noted_ = true;
};

}  // namespace vantrel
