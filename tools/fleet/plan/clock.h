// Wall-clock milliseconds since 1970, the unit of every time the fleet
// keeps, and how people read them: local time.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace vantrel::fleet {

inline int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A clock that only goes forward, for how long things take and leases.
inline int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// strftime of the local time; "2027-01-05 06:00:00" by default.
inline std::string LocalTime(int64_t ms, const char *format = "%Y-%m-%d %H:%M:%S") {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[48];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

}  // namespace vantrel::fleet
