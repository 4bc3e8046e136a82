// Milliseconds left of a bounded wait, never negative, for the helpers that
// poll, select or read with a time-out.
#pragma once

#include <chrono>

namespace vantrel::test {

inline int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                  deadline - std::chrono::steady_clock::now())
                  .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace vantrel::test
