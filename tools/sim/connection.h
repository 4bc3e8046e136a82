// One host connection to one scale, served on its own thread.
#pragma once

#include <functional>

#include "log.h"
#include "options.h"
#include "platform/socket.h"
#include "scale.h"
#include "stop_signal.h"

namespace vantrel::sim {

struct ConnectionContext {
  Scale &scale;
  const Options &options;
  Logger &log;
  const StopSignal &stop;
  std::function<void()> onChange;
};

// Serves connection `number` of its scale (from 1, in accept order) until
// the peer leaves, a fault closes it or the simulator stops; closes the socket.
void ServeConnection(platform::Socket socket, const ConnectionContext &context, int number);

}  // namespace vantrel::sim
