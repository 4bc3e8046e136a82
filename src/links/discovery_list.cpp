#include "links/discovery_list.h"

#include <algorithm>

namespace vantrel {

void DiscoveryList::Clear() {
  texts_.clear();
  cursor_ = 0;
}

void DiscoveryList::Insert(std::string text) {
  // std::string orders by char_traits<char>, which compares bytes as
  // unsigned: plain byte-wise order, a prefix before its extensions.
  auto at = std::lower_bound(texts_.begin(), texts_.end(), text);
  if (at != texts_.end() && *at == text) return;
  texts_.insert(at, std::move(text));
}

std::size_t DiscoveryList::Rewind() {
  cursor_ = 0;
  return texts_.size();
}

const std::string *DiscoveryList::Next() {
  if (cursor_ >= texts_.size()) return nullptr;
  return &texts_[cursor_++];
}

DiscoveryList &TheDiscoveryList() {
  static DiscoveryList list;
  return list;
}

}  // namespace vantrel
