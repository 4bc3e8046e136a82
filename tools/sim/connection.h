// One host connection to one scale, served on its own thread.
#pragma once

#include <functional>

#include "log.h"
#include "options.h"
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

// Serves the connection until the peer leaves, a fault closes it or the
// simulator stops; closes fd.
void ServeConnection(int fd, const ConnectionContext &context);

}  // namespace vantrel::sim
