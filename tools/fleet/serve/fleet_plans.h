// The desired records of every table as the store has them, and each
// scale's work against them. Both the service and the one-shot commands
// plan through here.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "store/fleet_store.h"
#include "sync/scale_sync.h"

namespace vantrel::fleet {

class DesiredSet {
 public:
  // Takes in the batches that took effect since the last call; true when
  // any did.
  bool Refresh(FleetStore &store);
  // The table with its records neutral, as kept.
  std::shared_ptr<const DesiredTable> Table(const std::string &name) const;
  // The table as scales of the code page hold it: converted once for each
  // code page, not for each scale, and after that only each new batch's
  // records. Copies of the set share the conversions.
  std::shared_ptr<const DesiredTable> TableIn(const std::string &name,
                                              const std::string &codePage) const;
  int64_t Activation() const { return activation_; }
  std::vector<std::string> TableNames() const;

 private:
  struct Conversions;
  std::map<std::string, std::shared_ptr<const DesiredTable>> tables_;
  int64_t activation_ = 0;
  std::shared_ptr<Conversions> conversions_;
};

struct ScalePlan {
  std::vector<TableJob> tables;  // every table the fleet keeps on the scale
  int64_t pending = 0;           // records to send or delete
  bool HasWork() const;
};

class Planner {
 public:
  // Scales whose inputs are the same share one plan object, so that its
  // records are unpacked and staged once for all of them.
  ScalePlan Plan(const DesiredSet &desired, const ScaleConfig &scale,
                 const std::map<std::string, Held> &held);
  // Drops the shared plans, after the desired records changed.
  void Forget();

 private:
  std::shared_ptr<const TableWork> Work(const TableFunctions &table,
                                        const std::shared_ptr<const DesiredTable> &desired,
                                        const std::optional<Held> &held, int64_t target,
                                        const Member &member, const std::string &codePage);
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const TableWork>> shared_;
  // Works by the records they send: plans for different groups often come
  // to the same records, which are then unpacked and staged once.
  std::map<std::string, std::weak_ptr<const TableWork>> bySent_;
};

}  // namespace vantrel::fleet
