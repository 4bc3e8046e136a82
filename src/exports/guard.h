// Every export runs its body through Guarded so that no C++ exception ever
// crosses into the host: an exception becomes the function's failure value.
#pragma once

#include <utility>

#include "exports/handle.h"

namespace vantrel {

template <typename R, typename F>
R Guarded(R failure, F &&body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    return failure;
  }
}

template <typename F>
void GuardedVoid(F &&body) noexcept {
  try {
    std::forward<F>(body)();
  } catch (...) {
  }
}

}  // namespace vantrel
