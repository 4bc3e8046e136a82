// The process-wide list of links that the window variants work on. Entries
// are kept in the order they were added, duplicates and null included.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "protocol/client.h"

namespace vantrel {

// How one entry fared in the last window run.
struct DeviceOutcome {
  int result = -1;  // 1 done, 0 failed, -1 not run
  int error = 0;    // failed: the last socket error its link saw; else 0
  // Failed because the scale did not confirm the download, whose every
  // line went out (TransferMessage::unconfirmed).
  bool unconfirmed = false;
};

class DeviceList {
 public:
  // Refuses a null link or one that is not open.
  bool Add(CClient *link);
  void AddUnchecked(CClient *link) { entries_.push_back(link); }
  int Count() const { return static_cast<int>(entries_.size()); }
  // Forgets the entries; the links live on and are the host's again.
  void Reset() { entries_.clear(); }
  // Hands every non-null link to beforeDestroy (the clock upload), then
  // destroys it, whatever beforeDestroy did; a link listed twice only once.
  // The links are ended at the same time on several threads, so
  // beforeDestroy must be safe to run concurrently on different links.
  // Returns when all are destroyed; ends empty.
  void Free(const std::function<void(CClient &link)> &beforeDestroy);
  const std::vector<CClient *> &Entries() const { return entries_; }

  // The outcomes belong to the last run, by the entry's index then; adding
  // or freeing entries leaves them alone, as a host reads them after it has
  // often ended the links.
  void SetOutcomes(std::vector<DeviceOutcome> outcomes) { outcomes_ = std::move(outcomes); }
  DeviceOutcome Outcome(int index) const;

 private:
  std::vector<CClient *> entries_;
  std::vector<DeviceOutcome> outcomes_;
};

DeviceList &TheDeviceList();

}  // namespace vantrel
