// Misbehaviour on purpose, so that hosts can be tested against a scale that
// closes, stalls, dawdles or sends noise.
#pragma once

#include <cstdint>

namespace vantrel::sim {

struct Faults {
  // -1 switches a counter off; 0 acts before the first line.
  int64_t closeAfter = -1;
  int64_t stallAfter = -1;
  int delayMs = 0;
  int split = 0;
  bool garbage = false;
  bool noEnd = false;
};

// Connection numbers count from 1 per scale; 0 applies the faults to all.
inline Faults FaultsFor(const Faults &configured, int faultConn, int connectionNumber) {
  if (faultConn != 0 && faultConn != connectionNumber) return Faults{};
  return configured;
}

}  // namespace vantrel::sim
