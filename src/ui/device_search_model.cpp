#include "ui/device_search_model.h"

#include "resources/interface_strings.h"
#include "ui/failure_reason.h"

namespace vantrel {

DeviceSearchModel::DeviceSearchModel(int32_t closeRule, std::size_t devicesAtStart,
                                     AddressOf addressOf)
    : closeRule_(closeRule),
      base_(devicesAtStart),
      addressOf_(std::move(addressOf)),
      caption_(InterfaceStringUtf8(kStrDeviceSearching)) {}

// Rows sit at the event's index less the links that were listed before the
// window opened, so new scales take the next free row; an index past the
// last row adds a row with a blank address.
SearchRow &DeviceSearchModel::RowFor(int eventRow) {
  std::size_t at = eventRow < 0 || static_cast<std::size_t>(eventRow) < base_
                       ? 0
                       : static_cast<std::size_t>(eventRow) - base_;
  if (at >= rows_.size()) {
    rows_.push_back({" ", "", "", false, {}});
    return rows_.back();
  }
  return rows_[at];
}

bool DeviceSearchModel::Apply(const SearchEvent &event, std::size_t deviceCount) {
  switch (event.kind) {
    case SearchEvent::Kind::Status:
      RowFor(event.row).progress = InterfaceStringUtf8(event.textSlot);
      return false;
    case SearchEvent::Kind::Device: {
      SearchRow &row = RowFor(event.row);
      row.address = event.link ? addressOf_(event.link) : std::string();
      bool open = event.link && event.link->IsOpen();
      row.progress = InterfaceStringUtf8(open ? kStrConnected : kStrError);
      row.hasLink = true;
      row.state = {open ? RowStatus::Done : RowStatus::Failed, 0, 0,
                   open ? std::string() : FailureReason({event.error, false, false})};
      return false;
    }
    case SearchEvent::Kind::Done:
      return Finish(deviceCount);
  }
  return false;
}

bool DeviceSearchModel::Finish(std::size_t deviceCount) {
  finished_ = true;
  bool close = closeRule_ >= 1 || (closeRule_ != -1 && deviceCount > 0);
  if (close) return true;
  caption_ = InterfaceStringUtf8(kStrSearchFinished);
  closeEnabled_ = true;
  return false;
}

}  // namespace vantrel
