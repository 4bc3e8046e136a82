// Wall-clock milliseconds since 1970, the unit of every time the fleet keeps.
#pragma once

#include <chrono>
#include <cstdint>

namespace vantrel::fleet {

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vantrel::fleet
