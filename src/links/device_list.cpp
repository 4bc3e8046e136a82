#include "links/device_list.h"

#include <memory>
#include <set>

namespace vantrel {

bool DeviceList::Add(CClient *link) {
  if (!link || !link->IsOpen()) return false;
  entries_.push_back(link);
  return true;
}

void DeviceList::Free(const std::function<void(CClient &link)> &beforeDestroy) {
  // A link listed twice is ended once: the second delete would free it again.
  std::set<CClient *> ended;
  while (!entries_.empty()) {
    CClient *entry = entries_.back();
    entries_.pop_back();
    if (!entry || !ended.insert(entry).second) continue;
    std::unique_ptr<CClient> link(entry);
    try {
      beforeDestroy(*link);
    } catch (...) {
      // The clock upload is a courtesy to the scale; the link goes anyway.
    }
  }
}

DeviceOutcome DeviceList::Outcome(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= outcomes_.size()) return {};
  return outcomes_[static_cast<std::size_t>(index)];
}

DeviceList &TheDeviceList() {
  // At unload only the list's own storage goes; the links it still names
  // are left alone.
  static DeviceList list;
  return list;
}

}  // namespace vantrel
