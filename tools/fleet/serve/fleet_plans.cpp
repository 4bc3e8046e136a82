#include "fleet_plans.h"

#include <stdexcept>
#include <unordered_map>

#include "store/record_pack.h"
#include "sync/code_page.h"

namespace vantrel::fleet {

struct DesiredSet::Conversions {
  using Id = std::pair<std::string, std::string>;  // table, code page key
  struct Table {
    std::shared_ptr<const DesiredTable> source, converted;
  };
  struct Record {
    std::shared_ptr<const std::string> neutral;  // held, so its address stays its own
    ConvertedRecord converted;
  };
  std::mutex mutex;
  std::map<Id, Table> tables;
  std::map<Id, std::unordered_map<const std::string *, Record>> records;
};

namespace {

// Batches staged before scales had code pages hold their texts in the
// code page every scale had then.
std::vector<BatchRecord> NeutralRecords(const Batch &b, std::vector<BatchRecord> records) {
  if (b.textForm == kNeutralTexts) return records;
  const NeutralLayout layout(b.table);
  for (BatchRecord &r : records) {
    if (!r.record) continue;
    auto bytes = UnpackRecord(*r.record, layout.Scale().RecordSize());
    if (!bytes) throw std::runtime_error("a stored " + b.table + " record of batch " + std::to_string(b.id) + " is damaged");
    r.record = PackRecord(layout.FromScale(*bytes, b.textForm));
  }
  return records;
}

}  // namespace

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
    table->Add(b, NeutralRecords(b, store.BatchRecords(b.id)));
    activation_ = *b.activation;
  }
  for (auto &[name, table] : changed) tables_[name] = std::move(table);
  if (!conversions_) conversions_ = std::make_shared<Conversions>();
  return true;
}

std::shared_ptr<const DesiredTable> DesiredSet::Table(const std::string &name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : found->second;
}

std::shared_ptr<const DesiredTable> DesiredSet::TableIn(const std::string &name, const std::string &codePage) const {
  auto source = Table(name);
  if (!source) return nullptr;
  if (!conversions_) return nullptr;
  const Conversions::Id id{name, CodePageKey(codePage)};
  std::lock_guard lock(conversions_->mutex);
  Conversions::Table &table = conversions_->tables[id];
  if (table.source == source) return table.converted;
  auto &records = conversions_->records[id];
  const NeutralLayout layout(name);
  std::unique_ptr<CodePageConverter> converter;
  std::string unknown;
  try {
    converter = std::make_unique<CodePageConverter>(layout, codePage);
  } catch (const std::invalid_argument &e) {
    unknown = e.what();
  }
  const auto convert = [&](const std::shared_ptr<const std::string> &neutral) {
    auto [at, fresh] = records.try_emplace(neutral.get());
    if (!fresh) return at->second.converted;
    at->second.neutral = neutral;
    FieldRefusal refusal;
    auto bytes = converter ? converter->ToScale(*neutral, refusal) : std::nullopt;
    at->second.converted = bytes ? ConvertedRecord{std::make_shared<const std::string>(std::move(*bytes)), ""}
                                 : ConvertedRecord{nullptr, converter ? refusal.Text() : unknown};
    return at->second.converted;
  };
  table = {source, std::make_shared<const DesiredTable>(source->Converted(convert))};
  // Records no table holds any more go: only the cache still has them.
  for (auto r = records.begin(); r != records.end();) {
    r = r->second.neutral.use_count() == 1 ? records.erase(r) : std::next(r);
  }
  return table.converted;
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
                                               const std::optional<Held> &held, int64_t target, const Member &member,
                                               const std::string &codePage) {
  const std::string name(table.name);
  const bool own = desired->HasScaleBatches(member.scale) || (held && !held->differences.empty());
  std::string signature;
  if (!own) {
    signature = name + '|' + codePage + '|' + GroupsText(member.groups) + '|' + std::to_string(target) + '|' +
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
    auto wanted = desired.TableIn(name, scale.codePage);
    if (!wanted) continue;
    auto h = held.find(name);
    std::optional<Held> heldTable = h == held.end() ? std::nullopt : std::optional<Held>(h->second);
    if (!heldTable && !wanted->AppliesTo(desired.Activation(), member)) continue;
    TableJob job{&table, wanted, heldTable, desired.Activation(), nullptr};
    job.work = Work(table, wanted, heldTable, desired.Activation(), member, CodePageKey(scale.codePage));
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
