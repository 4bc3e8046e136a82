// Listening for scales that call in: one process-wide listening socket, and
// a link for each connection accepted on it.
#pragma once

#include <cstdint>

#include "protocol/client.h"

namespace vantrel {

// Creates the listening socket on any local address and listenPort. A
// socket left open by an earlier call is closed first. 1 on success; on
// failure no socket stays open and the result is 0.
int StartTcpListening(int32_t listenPort);

// Waits at most timeoutMs (below 0 counts as 0) for a scale to call in and
// returns a plain-mode link on the accepted connection, with buffers and
// line buffer of bufferSize bytes and I/O time-outs of timeoutMs. Null when
// none came, the accept failed or nobody is listening.
CClient *AcceptTcpLink(int32_t timeoutMs, int32_t bufferSize);

// Closes the listening socket: 0 when one was open, else -1.
int EndTcpListening();

}  // namespace vantrel
