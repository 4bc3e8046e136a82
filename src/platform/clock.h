// Sleeping and the local clock.
#pragma once

#include <cstdint>

namespace vantrel::platform {

void SleepMs(int32_t milliseconds);

struct LocalTime {
  int32_t year;    // full year
  int32_t month;   // 1 to 12
  int32_t day;     // 1 to 31
  int32_t hour;    // 0 to 23
  int32_t minute;  // 0 to 59
  int32_t second;  // 0 to 60
};

LocalTime Now();

// Milliseconds of a monotonic clock, for bounding waits.
int64_t MonotonicMs();

}  // namespace vantrel::platform
