// The desired records of one table, layered by scope: what every batch that
// took effect asked for, so that the value a scale should hold for a key is
// known for any point in the order batches took effect.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fleet_types.h"

namespace vantrel::fleet {

// A scale as far as scopes go: its name and its groups.
struct Member {
  std::string scale;
  std::vector<std::string> groups;
};

// The value one key should have on one scale.
struct Wanted {
  const std::string *record = nullptr;  // packed; null: the key is to be absent
  int64_t batchId = 0;
  int64_t activation = 0;
  bool Present() const { return record != nullptr; }
};

// A packed record as one code page has it; nullopt with why when it
// cannot have it.
using RecordConverter =
    std::function<std::optional<std::string>(const std::string &record, std::string &why)>;

class DesiredTable {
 public:
  // Batches come in activation order, each once. With convert, the
  // records go in as it makes them (see Converted).
  void Add(const Batch &batch, const std::vector<BatchRecord> &records,
           const RecordConverter *convert = nullptr);

  // What the member should hold for key as of activation at; nullopt when
  // no batch up to then names the key for it (the fleet leaves it alone).
  std::optional<Wanted> Effective(int64_t key, int64_t at, const Member &member) const;
  // The keys that batches with an activation in (from, to] may have changed
  // for the member.
  std::set<int64_t> Touched(int64_t from, int64_t to, const Member &member) const;
  // Every key some batch up to at names for the member.
  std::set<int64_t> Keys(int64_t at, const Member &member) const;
  // Whether any batch up to at is for the member.
  bool AppliesTo(int64_t at, const Member &member) const;
  // Whether any batch is for this one scale, whose plan is then its own.
  bool HasScaleBatches(const std::string &scale) const;
  int64_t LastActivation() const { return batches_.empty() ? 0 : batches_.back().activation; }

  // The same table with every record through convert: the records as the
  // scales of one code page hold them. A record convert refuses stays as it
  // was, with the reason, which Refusal gives for it.
  DesiredTable Converted(const RecordConverter &convert) const;
  // Why the record (one of this table's) cannot be sent; null when it can.
  const std::string *Refusal(const std::string *record) const;

 private:
  struct Entry {
    int64_t activation;
    int64_t batchId;
    // Shared, so a copy of the table (the next generation) costs pointers.
    std::shared_ptr<const std::string> record;
  };
  struct Layer {
    std::unordered_map<int64_t, std::vector<Entry>> keys;
    std::vector<std::pair<int64_t, int64_t>> replacing;  // activation, batch
  };
  struct Applied {
    int64_t activation;
    Scope scope;
    bool replaces;
    std::vector<int64_t> keys;
  };
  using LayerId = std::pair<ScopeKind, std::string>;

  std::optional<Wanted> InLayer(const Layer &layer, int64_t key, int64_t at) const;
  const Layer *FindLayer(ScopeKind kind, const std::string &name) const;
  static bool Applies(const Scope &scope, const Member &member);

  std::map<LayerId, Layer> layers_;
  std::vector<Applied> batches_;
  std::unordered_map<const std::string *, std::string> refusals_;
};

}  // namespace vantrel::fleet
