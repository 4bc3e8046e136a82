// What the device-search worker tells its window. The worker posts these
// and the window's thread applies them; the row is always the device
// list's count at the moment of posting.
#pragma once

#include "protocol/client.h"

namespace vantrel {

struct SearchEvent {
  enum class Kind {
    Status,  // show textSlot in the row's progress cell
    Device,  // a link for the row (may be null or closed)
    Done,    // the worker has finished
  };
  Kind kind = Kind::Done;
  int row = 0;
  int textSlot = 0;  // interface string slot, Status only
  CClient *link = nullptr;
  int error = 0;  // Device: the socket error its connecting left
};

}  // namespace vantrel
