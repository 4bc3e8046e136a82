// Desired minus held: the work that brings one table of one scale to what
// it should hold, and the judgement of what a read-back found.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desired.h"

namespace vantrel::fleet {

struct PlannedRecord {
  int64_t key = 0;
  const std::string *record = nullptr;  // packed, owned by the DesiredTable
  int64_t batchId = 0;
};

struct TablePlan {
  std::string table;
  // The scale's table is cleared first and then gets every desired record:
  // for a deletion (the tables know no other way to lose one record), a
  // scale whose holdings are unknown, or one found to have lost records.
  bool full = false;
  std::vector<PlannedRecord> send;  // by key
  int64_t deletes = 0;              // keys that go away
  int64_t target = 0;               // the activation the scale holds once confirmed
  std::string groups;               // GroupsText of the member planned for
  bool Empty() const { return !full && send.empty(); }
  int64_t Pending() const { return static_cast<int64_t>(send.size()) + deletes; }
};

using RecordsEqual = std::function<bool(const std::string &packedA, const std::string &packedB)>;

// The plan for one table. held: what the scale was confirmed to hold (none:
// nothing known). Records compare by equal.
TablePlan PlanTable(const std::string &table, const DesiredTable &desired,
                    const std::optional<Held> &held, int64_t target, const Member &member,
                    const RecordsEqual &equal);

// Every record the scale must hold as of target: the full plan's records.
TablePlan FullPlan(const std::string &table, const DesiredTable &desired, int64_t target,
                   const Member &member);

// What a read-back of the table showed against what the scale should hold.
struct ReadBackVerdict {
  // Keys that differ: what the scale holds there, none when it lacks the key.
  std::map<int64_t, std::optional<std::string>> differences;
  int64_t missing = 0;  // desired records the scale does not have
  int64_t extra = 0;    // keys to be absent that the scale has
  bool Clean() const { return differences.empty(); }
};

ReadBackVerdict JudgeReadBack(const DesiredTable &desired, int64_t target, const Member &member,
                              const std::map<int64_t, std::string> &scaleRecords,
                              const RecordsEqual &equal);

// The repair after a read-back: the differing records again, or the whole
// table when records were missing or must go.
TablePlan RepairPlan(const std::string &table, const DesiredTable &desired, int64_t target,
                     const Member &member, const ReadBackVerdict &verdict);

}  // namespace vantrel::fleet
