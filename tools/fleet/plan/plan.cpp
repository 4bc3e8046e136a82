#include "plan.h"

namespace vantrel::fleet {
namespace {

// The value the scale holds for key: a difference found by a read-back, or
// what it was confirmed to hold as of the held activation.
std::optional<const std::string *> HeldValue(const DesiredTable &desired, const Held &held,
                                             int64_t key, const Member &heldMember, bool &known) {
  known = true;
  if (auto d = held.differences.find(key); d != held.differences.end()) {
    return d->second ? &*d->second : nullptr;
  }
  auto wanted = desired.Effective(key, held.activation, heldMember);
  if (!wanted) {
    known = false;
    return std::nullopt;
  }
  return wanted->record;
}

}  // namespace

TablePlan FullPlan(const std::string &table, const DesiredTable &desired, int64_t target,
                   const Member &member) {
  TablePlan plan{table, true, {}, 0, target, GroupsText(member.groups)};
  for (int64_t key : desired.Keys(target, member)) {
    auto wanted = desired.Effective(key, target, member);
    if (wanted && wanted->Present()) plan.send.push_back({key, wanted->record, wanted->batchId});
  }
  return plan;
}

TablePlan PlanTable(const std::string &table, const DesiredTable &desired,
                    const std::optional<Held> &held, int64_t target, const Member &member,
                    const RecordsEqual &equal) {
  const std::string groups = GroupsText(member.groups);
  if (!held) {
    if (desired.Keys(target, member).empty()) return TablePlan{table, false, {}, 0, target, groups};
    return FullPlan(table, desired, target, member);
  }
  const Member heldMember{member.scale, GroupsFromText(held->groups)};
  std::set<int64_t> keys = held->groups == groups
                               ? desired.Touched(held->activation, target, member)
                               : desired.Keys(target, member);
  if (held->groups != groups) keys.merge(desired.Keys(held->activation, heldMember));
  for (const auto &[key, value] : held->differences) keys.insert(key);

  TablePlan plan{table, false, {}, 0, target, groups};
  for (int64_t key : keys) {
    auto wanted = desired.Effective(key, target, member);
    if (!wanted) continue;  // no longer named for this scale: left as it is
    bool known = false;
    auto before = HeldValue(desired, *held, key, heldMember, known);
    if (!wanted->Present()) {
      // Absent wanted: a key the scale may hold (or holds) has to go.
      if (!known || *before) ++plan.deletes;
      continue;
    }
    if (known && *before && equal(**before, *wanted->record)) continue;
    plan.send.push_back({key, wanted->record, wanted->batchId});
  }
  if (plan.deletes > 0) {
    TablePlan whole = FullPlan(table, desired, target, member);
    whole.deletes = plan.deletes;
    return whole;
  }
  return plan;
}

ReadBackVerdict JudgeReadBack(const DesiredTable &desired, int64_t target, const Member &member,
                              const std::map<int64_t, std::string> &scaleRecords,
                              const RecordsEqual &equal) {
  ReadBackVerdict verdict;
  for (int64_t key : desired.Keys(target, member)) {
    auto wanted = desired.Effective(key, target, member);
    if (!wanted) continue;
    auto found = scaleRecords.find(key);
    if (!wanted->Present()) {
      if (found == scaleRecords.end()) continue;
      ++verdict.extra;
      verdict.differences[key] = found->second;
      continue;
    }
    if (found == scaleRecords.end()) {
      ++verdict.missing;
      verdict.differences[key] = std::nullopt;
    } else if (!equal(found->second, *wanted->record)) {
      verdict.differences[key] = found->second;
    }
  }
  return verdict;
}

TablePlan RepairPlan(const std::string &table, const DesiredTable &desired, int64_t target,
                     const Member &member, const ReadBackVerdict &verdict) {
  if (verdict.missing > 0 || verdict.extra > 0) {
    TablePlan whole = FullPlan(table, desired, target, member);
    whole.deletes = verdict.extra;
    return whole;
  }
  TablePlan plan{table, false, {}, 0, target, GroupsText(member.groups)};
  for (const auto &[key, value] : verdict.differences) {
    auto wanted = desired.Effective(key, target, member);
    if (wanted && wanted->Present()) plan.send.push_back({key, wanted->record, wanted->batchId});
  }
  return plan;
}

}  // namespace vantrel::fleet
