// Sends the lines of delayed answers for every connection from a few
// threads. A thousand scales answering a line per millisecond each would
// otherwise wake a thousand connection threads every millisecond, and on a
// machine shared with the host under test those wake-ups cost more than
// the sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/server_socket.h"
#include "stop_signal.h"

namespace vantrel::sim {

class Pacer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Appends the bytes of line i (from 0) of the answer to bytes.
  using LineBytes = std::function<void(std::string &bytes, std::size_t i)>;

  struct Answer {
    platform::Socket *socket = nullptr;
    const LineBytes *lineBytes = nullptr;
    std::size_t count = 0;
    TimePoint start;
    std::chrono::milliseconds delay{1};
    // A host that reads nothing for this long loses the connection, as a
    // blocking send with this time-out would have it.
    std::chrono::milliseconds stallLimit{10000};
  };

  // The one pacer of the process; its threads start with the first answer.
  static Pacer &Shared();

  // Sends lines 0..count-1 on the socket, line i not before start + (i+1)
  // * delay, each as a record of its own, and returns once all are sent
  // (true), or the peer is gone, stalled too long or stop is triggered
  // (false). Lines that fell due together go out back to back, so a late
  // turn does not delay the lines after it. The caller's thread only waits,
  // unless no pacing thread could be started.
  bool Send(const Answer &answer, const StopSignal &stop);

  class Lane;
  struct Pending;

 private:
  Pacer();
  std::unique_ptr<Lane[]> lanes_;
  std::size_t laneCount_ = 0;
};

}  // namespace vantrel::sim
