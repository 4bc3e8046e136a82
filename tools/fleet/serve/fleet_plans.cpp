#include "fleet_plans.h"

namespace vantrel::fleet {

bool DesiredSet::Refresh(FleetStore &store) {
  auto batches = store.ActiveBatchesAfter(activation_);
  if (batches.empty()) return false;
  std::map<std::string, std::shared_ptr<DesiredTable>> changed;
  for (const Batch &b : batches) {
    auto &table = changed[b.table];
    if (!table) {
      auto old = tables_.find(b.table);
      table = old == tables_.end() ? std::make_shared<DesiredTable>() : std::make_shared<DesiredTable>(*old->second);
    }
    table->Add(b, store.BatchRecords(b.id));
    activation_ = *b.activation;
  }
  for (auto &[name, table] : changed) tables_[name] = std::move(table);
  return true;
}

std::shared_ptr<const DesiredTable> DesiredSet::Table(const std::string &name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : found->second;
}

std::vector<std::string> DesiredSet::TableNames() const {
  std::vector<std::string> names;
  for (const auto &[name, table] : tables_) names.push_back(name);
  return names;
}

bool ScalePlan::HasWork() const {
  for (const TableJob &t : tables) {
    if (t.work) return true;
  }
  return false;
}

std::shared_ptr<const TableWork> Planner::Work(const TableFunctions &table,
                                               const std::shared_ptr<const DesiredTable> &desired,
                                               const std::optional<Held> &held, int64_t target, const Member &member) {
  const std::string name(table.name);
  const bool own = desired->HasScaleBatches(member.scale) || (held && !held->differences.empty());
  std::string signature;
  if (!own) {
    signature = name + '|' + GroupsText(member.groups) + '|' + std::to_string(target) + '|' +
                (held ? std::to_string(held->activation) + '|' + held->groups : std::string("none"));
    std::lock_guard lock(mutex_);
    if (auto found = shared_.find(signature); found != shared_.end()) return found->second;
  }
  TablePlan plan = PlanTable(name, *desired, held, target, member, SameRecord);
  std::shared_ptr<const TableWork> work;
  if (!plan.Empty()) {
    const std::string sent = SentRecordsKey(plan);
    std::lock_guard lock(mutex_);
    auto same = bySent_[sent].lock();
    work = std::make_shared<TableWork>(table, std::move(plan), desired, same);
    if (!same) bySent_[sent] = work;
  }
  if (!own) {
    std::lock_guard lock(mutex_);
    shared_.emplace(signature, work);
  }
  return work;
}

ScalePlan Planner::Plan(const DesiredSet &desired, const ScaleConfig &scale, const std::map<std::string, Held> &held) {
  ScalePlan plan;
  const Member member{scale.name, scale.groups};
  for (const TableFunctions &table : KeyedTables()) {
    const std::string name(table.name);
    auto wanted = desired.Table(name);
    if (!wanted) continue;
    auto h = held.find(name);
    std::optional<Held> heldTable = h == held.end() ? std::nullopt : std::optional<Held>(h->second);
    if (!heldTable && !wanted->AppliesTo(desired.Activation(), member)) continue;
    TableJob job{&table, wanted, heldTable, desired.Activation(), nullptr};
    job.work = Work(table, wanted, heldTable, desired.Activation(), member);
    if (job.work) plan.pending += job.work->Plan().Pending();
    plan.tables.push_back(std::move(job));
  }
  return plan;
}

void Planner::Forget() {
  std::lock_guard lock(mutex_);
  shared_.clear();
  bySent_.clear();
}

}  // namespace vantrel::fleet
