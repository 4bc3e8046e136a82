/*
 * Works out which record each key of a table should have on a scale at a given time. Add files
 * every batch under the layer of its scope (one scale, one group or all scales) and also in a list
 * of batches. Effective looks through the layers from the narrowest scope to the widest, with
 * InLayer giving the answer of each; Touched, Keys and AppliesTo walk the list of batches. Both
 * are searched by time, so batches must be added in rising order of activation. Records are shared
 * between copies of a table and are replaced, not changed.
 */
#include "desired.h"

#include <algorithm>

namespace vantrel::fleet {

void DesiredTable::Add(const Batch &batch, const std::vector<BatchRecord> &records,
                       const RecordConverter *convert) {
  const int64_t at = batch.activation.value_or(0);
  Layer &layer = layers_[{batch.scope.kind, batch.scope.name}];
  Applied applied{at, batch.scope, batch.replaces, {}};
  applied.keys.reserve(records.size());
  for (const BatchRecord &r : records) {
    std::shared_ptr<const std::string> record;
    if (r.record) {
      std::string why;
      std::optional<std::string> converted = convert ? (*convert)(*r.record, why) : r.record;
      // When the converter refuses a record, the unconverted one is kept and the reason is filed
      // under its address. Refusal finds it by that pointer, so a copy of the text would not
      // match.
      record = std::make_shared<const std::string>(converted ? std::move(*converted) : *r.record);
      if (!converted) refusals_[record.get()] = std::move(why);
    }
    layer.keys[r.key].push_back({at, batch.id, std::move(record)});
    applied.keys.push_back(r.key);
  }
  if (batch.replaces) layer.replacing.emplace_back(at, batch.id);
  batches_.push_back(std::move(applied));
}

// Empty means that this layer says nothing about the key, so a wider one may. A Wanted with a null
// record means that the key is deleted here, which is an answer of its own.
std::optional<Wanted> DesiredTable::InLayer(const Layer &layer, int64_t key, int64_t at) const {
  auto found = layer.keys.find(key);
  if (found == layer.keys.end()) return std::nullopt;
  const std::vector<Entry> &entries = found->second;
  // Finds the first entry after the time asked for, so the one before it is in force. With entries
  // at 100 and 300, time 200 stops at 300 and steps back to 100; time 50 has nothing before it.
  auto after = std::upper_bound(entries.begin(), entries.end(), at,
                                [](int64_t a, const Entry &e) { return a < e.activation; });
  if (after == entries.begin()) return std::nullopt;
  const Entry &entry = *std::prev(after);
  // A later whole-table batch of the scope that does not name the key
  // deleted it.
  auto replaced = std::upper_bound(layer.replacing.begin(), layer.replacing.end(),
                                   std::make_pair(at, INT64_MAX));
  if (replaced != layer.replacing.begin() && std::prev(replaced)->first > entry.activation) {
    return Wanted{nullptr, std::prev(replaced)->second, std::prev(replaced)->first};
  }
  return Wanted{entry.record.get(), entry.batchId, entry.activation};
}

const DesiredTable::Layer *DesiredTable::FindLayer(ScopeKind kind, const std::string &name) const {
  auto found = layers_.find({kind, name});
  return found == layers_.end() ? nullptr : &found->second;
}

std::optional<Wanted> DesiredTable::Effective(int64_t key, int64_t at, const Member &member) const {
  if (const Layer *own = FindLayer(ScopeKind::Scale, member.scale)) {
    // A deletion for this one scale also ends the search, so a record of a group or of all scales
    // does not show through.
    if (auto wanted = InLayer(*own, key, at)) return wanted;
  }
  // Between groups of the same scale the later batch wins.
  std::optional<Wanted> best;
  for (const std::string &group : member.groups) {
    const Layer *layer = FindLayer(ScopeKind::Group, group);
    if (!layer) continue;
    auto wanted = InLayer(*layer, key, at);
    // On equal times the group that comes first in member.groups is kept.
    if (wanted && (!best || wanted->activation > best->activation)) best = wanted;
  }
  if (best) return best;
  if (const Layer *all = FindLayer(ScopeKind::All, "")) return InLayer(*all, key, at);
  return std::nullopt;
}

bool DesiredTable::Applies(const Scope &scope, const Member &member) {
  switch (scope.kind) {
    case ScopeKind::All:
      return true;
    case ScopeKind::Scale:
      return scope.name == member.scale;
    case ScopeKind::Group:
      return std::find(member.groups.begin(), member.groups.end(), scope.name) !=
             member.groups.end();
  }
  return false;
}

std::set<int64_t> DesiredTable::Touched(int64_t from, int64_t to, const Member &member) const {
  std::set<int64_t> keys;
  // The range leaves out from and includes to, so calls that carry on from the last time neither
  // skip a batch nor repeat one.
  auto first = std::upper_bound(batches_.begin(), batches_.end(), from,
                                [](int64_t a, const Applied &b) { return a < b.activation; });
  for (auto b = first; b != batches_.end() && b->activation <= to; ++b) {
    if (!Applies(b->scope, member)) continue;
    keys.insert(b->keys.begin(), b->keys.end());
    if (!b->replaces) continue;
    // A whole-table batch can delete keys it does not name, so all keys of its layer are added.
    // The set may hold keys whose record stays the same.
    if (const Layer *layer = FindLayer(b->scope.kind, b->scope.name)) {
      for (const auto &[key, entries] : layer->keys) keys.insert(key);
    }
  }
  return keys;
}

std::set<int64_t> DesiredTable::Keys(int64_t at, const Member &member) const {
  std::set<int64_t> keys;
  for (const Applied &b : batches_) {
    // The list is in order of time, so nothing after this batch can be in effect yet.
    if (b.activation > at) break;
    if (Applies(b.scope, member)) keys.insert(b.keys.begin(), b.keys.end());
  }
  return keys;
}

bool DesiredTable::AppliesTo(int64_t at, const Member &member) const {
  for (const Applied &b : batches_) {
    if (b.activation > at) break;
    if (Applies(b.scope, member)) return true;
  }
  return false;
}

DesiredTable DesiredTable::Converted(const RecordConverter &convert) const {
  // The copy shares its records with this table. Each converted entry gets a new string, so this
  // table stays as it was.
  DesiredTable out = *this;
  // The old reasons belong to an earlier conversion; the ones for this converter are gathered
  // below.
  out.refusals_.clear();
  for (auto &[id, layer] : out.layers_) {
    for (auto &[key, entries] : layer.keys) {
      for (Entry &e : entries) {
        if (!e.record) continue;
        std::string why;
        if (std::optional<std::string> converted = convert(*e.record, why)) {
          e.record = std::make_shared<const std::string>(std::move(*converted));
        } else {
          // The entry keeps its old record, so the address used as the key stays valid as long as
          // the entry does.
          out.refusals_[e.record.get()] = std::move(why);
        }
      }
    }
  }
  return out;
}

const std::string *DesiredTable::Refusal(const std::string *record) const {
  if (refusals_.empty()) return nullptr;  // nearly always: no hash for each record sent
  auto found = refusals_.find(record);
  return found == refusals_.end() ? nullptr : &found->second;
}

// Add creates the layer even for a batch without records, so such a batch counts too.
bool DesiredTable::HasScaleBatches(const std::string &scale) const {
  return FindLayer(ScopeKind::Scale, scale) != nullptr;
}

}  // namespace vantrel::fleet
