#include "links/device_list.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace vantrel {

bool DeviceList::Add(CClient *link) {
  if (!link || !link->IsOpen()) return false;
  entries_.push_back(link);
  return true;
}

namespace {

// Enough to close a shop's scales together without one thread per link
// when a host lists a thousand.
constexpr std::size_t kMaxClosingThreads = 64;

void EndLink(CClient *entry, const std::function<void(CClient &link)> &beforeDestroy) {
  std::unique_ptr<CClient> link(entry);
  try {
    beforeDestroy(*link);
  } catch (...) {
    // The clock upload is a courtesy to the scale; the link goes anyway.
  }
}

}  // namespace

// The closing exchanges run side by side: each may wait out its link's
// time-out, and over many silent scales one after the other that adds up
// to the sum of them all.
void DeviceList::Free(const std::function<void(CClient &link)> &beforeDestroy) {
  // A link listed twice is ended once: the second delete would free it again.
  std::set<CClient *> seen;
  std::vector<CClient *> links;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (*it && seen.insert(*it).second) links.push_back(*it);
  }
  entries_.clear();
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < links.size(); i = next++) EndLink(links[i], beforeDestroy);
  };
  std::vector<std::thread> threads;
  std::size_t wanted = std::min(links.size(), kMaxClosingThreads);
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      threads.emplace_back(work);
    } catch (...) {
      break;  // fewer helpers; this thread still ends every link
    }
  }
  work();
  for (std::thread &t : threads) t.join();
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
