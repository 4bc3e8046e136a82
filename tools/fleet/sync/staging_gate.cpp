#include "staging_gate.h"

namespace vantrel::fleet {

bool StagingGate::WithStaged(const std::shared_ptr<const TableWork> &work, const std::function<bool()> &send) {
  const TableFunctions &table = work->Table();
  const std::string &bytes = work->Bytes();
  {
    std::unique_lock lock(mutex_);
    Slot &slot = slots_[table.name];
    freed_.wait(lock, [&] { return slot.staged == work || slot.senders == 0; });
    if (slot.staged != work) {
      table.setFirst();
      for (std::size_t at = 0; at < bytes.size(); at += table.recordSize) table.setNext(bytes.data() + at);
      slot.staged = work;
    }
    ++slot.senders;
  }
  struct Leave {
    StagingGate &gate;
    std::string_view name;
    ~Leave() {
      std::lock_guard lock(gate.mutex_);
      if (--gate.slots_[name].senders == 0) gate.freed_.notify_all();
    }
  } leave{*this, table.name};
  return send();
}

}  // namespace vantrel::fleet
