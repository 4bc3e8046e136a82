#include "fleet_plans.h"

#include <stdexcept>

#include "store/record_pack.h"
#include "sync/code_page.h"

namespace vantrel::fleet {

namespace {

// Neutral records to one code page's, for DesiredTable; made in place (the
// converter keeps the layout by reference).
class ToCodePage {
 public:
  ToCodePage(const std::string &table, const std::string &codePage) : layout_(table) {
    try {
      converter_ = std::make_unique<CodePageConverter>(layout_, codePage);
    } catch (const std::invalid_argument &e) {
      unknown_ = e.what();
    }
  }
  ToCodePage(const ToCodePage &) = delete;
  ToCodePage &operator=(const ToCodePage &) = delete;
  RecordConverter Function() {
    return [this](const std::string &record, std::string &why) -> std::optional<std::string> {
      if (!converter_) {
        why = unknown_;
        return std::nullopt;
      }
      FieldRefusal refusal;
      auto bytes = converter_->ToScale(record, refusal);
      if (!bytes) why = refusal.Text();
      return bytes;
    };
  }

 private:
  NeutralLayout layout_;
  std::unique_ptr<CodePageConverter> converter_;
  std::string unknown_;
};

// Batches staged before scales had code pages hold their texts in the
// code page every scale had then.
std::vector<BatchRecord> NeutralRecords(const Batch &b, std::vector<BatchRecord> records) {
  if (b.textForm == kNeutralTexts) return records;
  const NeutralLayout layout(b.table);
  for (BatchRecord &r : records) {
    if (!r.record) continue;
    auto bytes = UnpackRecord(*r.record, layout.Scale().RecordSize());
    if (!bytes)
      throw std::runtime_error("a stored " + b.table + " record of batch " + std::to_string(b.id) +
                               " is damaged");
    r.record = PackRecord(layout.FromScale(*bytes, b.textForm));
  }
  return records;
}

}  // namespace

// Each code page's copy of the tables, for the generation they were made
// from. A new generation's copy is the last one's with the new batches
// converted: a small batch costs its own records, not the table's.
struct DesiredSet::Conversions {
  struct Table {
    std::string codePage;
    std::shared_ptr<const DesiredTable> source, converted;
  };
  using Added = std::vector<std::pair<Batch, std::vector<BatchRecord>>>;
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, Table> tables;  // by table and code page key

  void Advance(const std::string &name, const std::shared_ptr<const DesiredTable> &from,
               const std::shared_ptr<const DesiredTable> &to, const Added &added) {
    std::lock_guard lock(mutex);
    for (auto &[id, t] : tables) {
      if (id.first != name || !from || t.source != from) continue;
      auto next = std::make_shared<DesiredTable>(*t.converted);
      ToCodePage convert(name, t.codePage);
      const RecordConverter function = convert.Function();
      for (const auto &[batch, records] : added) next->Add(batch, records, &function);
      t = {t.codePage, to, std::move(next)};
    }
  }
};

bool DesiredSet::Refresh(FleetStore &store) {
  auto batches = store.ActiveBatchesAfter(activation_);
  if (batches.empty()) return false;
  std::map<std::string, std::shared_ptr<DesiredTable>> changed;
  std::map<std::string, Conversions::Added> added;
  for (const Batch &b : batches) {
    auto &table = changed[b.table];
    if (!table) {
      auto old = tables_.find(b.table);
      table = old == tables_.end() ? std::make_shared<DesiredTable>()
                                   : std::make_shared<DesiredTable>(*old->second);
    }
    std::vector<BatchRecord> records = NeutralRecords(b, store.BatchRecords(b.id));
    table->Add(b, records);
    added[b.table].emplace_back(b, std::move(records));
    activation_ = *b.activation;
  }
  if (!conversions_) conversions_ = std::make_shared<Conversions>();
  for (auto &[name, table] : changed) {
    const std::shared_ptr<const DesiredTable> from = Table(name);
    tables_[name] = std::move(table);
    conversions_->Advance(name, from, tables_[name], added[name]);
  }
  return true;
}

std::shared_ptr<const DesiredTable> DesiredSet::Table(const std::string &name) const {
  auto found = tables_.find(name);
  return found == tables_.end() ? nullptr : found->second;
}

std::shared_ptr<const DesiredTable> DesiredSet::TableIn(const std::string &name,
                                                        const std::string &codePage) const {
  auto source = Table(name);
  if (!source) return nullptr;
  if (!conversions_) return nullptr;
  std::lock_guard lock(conversions_->mutex);
  Conversions::Table &table = conversions_->tables[{name, CodePageKey(codePage)}];
  if (table.source == source) return table.converted;
  ToCodePage convert(name, codePage);
  table = {codePage, source,
           std::make_shared<const DesiredTable>(source->Converted(convert.Function()))};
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
                                               const std::optional<Held> &held, int64_t target,
                                               const Member &member, const std::string &codePage) {
  const std::string name(table.name);
  const bool own = desired->HasScaleBatches(member.scale) || (held && !held->differences.empty());
  std::string signature;
  if (!own) {
    signature =
        name + '|' + codePage + '|' + GroupsText(member.groups) + '|' + std::to_string(target) +
        '|' + (held ? std::to_string(held->activation) + '|' + held->groups : std::string("none"));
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

ScalePlan Planner::Plan(const DesiredSet &desired, const ScaleConfig &scale,
                        const std::map<std::string, Held> &held) {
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
    job.work =
        Work(table, wanted, heldTable, desired.Activation(), member, CodePageKey(scale.codePage));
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
