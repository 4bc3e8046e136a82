// Every export runs its body through Guarded so that no C++ exception ever
// crosses into the host: an exception becomes the function's failure value.
//
// A call that succeeds also leaves the thread's last socket error (what
// KQ_GetLastError reads) as it was before the call: on their way the
// library's own checks meet failures that are no failure of the call (the
// time-out that ends a search, the scale's close at the end of a link, a
// flow-control pass that heard nothing and the next one that did), and a
// host must not read one of those as the reason of a later failure.
#pragma once

#include <utility>

#include "exports/handle.h"
#include "platform/socket.h"

namespace vantrel {

// The success of a call: its result is not the failure value; a call that
// gives a link succeeded when the link is open.
template <typename R>
bool Succeeded(const R &result, const R &failure) {
  return result != failure;
}
inline bool Succeeded(KQ_Link *const &result, KQ_Link *const &) { return UsableLink(result); }

// succeeded(result) tells whether the call succeeded.
template <typename R, typename F, typename S>
R GuardedCall(R failure, F &&body, S &&succeeded) noexcept {
  const int errorBefore = platform::LastSocketError();
  try {
    R result = std::forward<F>(body)();
    if (succeeded(result)) platform::SetLastSocketError(errorBefore);
    return result;
  } catch (...) {
    return failure;
  }
}

template <typename R, typename F>
R Guarded(R failure, F &&body) noexcept {
  return GuardedCall(failure, std::forward<F>(body),
                     [&failure](const R &result) { return Succeeded(result, failure); });
}

template <typename F>
void GuardedVoid(F &&body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace vantrel
