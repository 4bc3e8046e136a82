// One-shot stop flag that every wait of the simulator includes, so that
// one trigger ends the accept loop, the discovery loop and every connection.
#pragma once

#include "platform/server_socket.h"

namespace vantrel::sim {

class StopSignal {
 public:
  void Trigger() { wake_.Raise(); }
  // For the socket waits that must end on stop.
  const platform::WakeSignal &Wake() const { return wake_; }
  // Waits up to ms milliseconds; true when stop was triggered meanwhile.
  bool WaitFor(int ms) const { return wake_.WaitFor(ms); }

 private:
  platform::WakeSignal wake_;
};

}  // namespace vantrel::sim
