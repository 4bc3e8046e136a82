/*
 * Callers join a table's current staging or, once its senders reach zero, replace it; they then
 * send with the mutex released, so sends can overlap.
 */
#include "staging_gate.h"

#include <stdexcept>

namespace vantrel::fleet {

bool StagingGate::WithStaged(const std::shared_ptr<const TableWork> &work,
                             const std::function<bool()> &send) {
  const TableFunctions &table = work->Table();
  const std::string &bytes = work->Bytes();
  {
    std::unique_lock lock(mutex_);
    Slot &slot = slots_[table.name];
    // Works that send the same records share their bytes, and so one staging.
    const auto same = [&] { return slot.staged && &slot.staged->Bytes() == &bytes; };
    freed_.wait(lock, [&] { return same() || slot.senders == 0; });
    if (!same()) {
      table.setFirst();
      // Dropped before staging anew, so that a failure leaves nothing for a later caller to match.
      slot.staged.reset();
      const auto count = static_cast<int>(bytes.size() / table.recordSize);
      if (Vantrel_SetNextRecords(table.exportName, bytes.data(), count) != count) {
        throw std::runtime_error("cannot stage " + std::to_string(count) + " " +
                                 std::string(table.name) + " records (out of memory)");
      }
      // Holding the work keeps its bytes alive while their address is compared.
      slot.staged = work;
    }
    ++slot.senders;
  }
  struct Leave {
    StagingGate &gate;
    std::string_view name;
    // Runs when send throws too, so waiting callers are not left blocked.
    ~Leave() {
      std::lock_guard lock(gate.mutex_);
      if (--gate.slots_[name].senders == 0) gate.freed_.notify_all();
    }
  } leave{*this, table.name};
  return send();
}

}  // namespace vantrel::fleet
