// Why a row of a window failed, in words for its tooltip. Every view takes
// the reason from here, so that the windows and the host agree on it.
#pragma once

#include <string>

namespace vantrel {

struct RowFailure {
  int error = 0;             // the row's error code, as KQ_GetDeviceError gives it
  bool unconfirmed = false;  // the scale did not confirm what it was sent
  bool linkOpen = false;     // the row's link was open when the run began
};

// A failed confirmation says so whatever its code; otherwise the system's
// text for the code. Without a code: no connection when the link was never
// open, else an answer the transfer could not use.
std::string FailureReason(const RowFailure &failure);

}  // namespace vantrel
