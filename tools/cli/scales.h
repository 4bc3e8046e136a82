// The scales a command works on, and the links to them.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "vantrel/vantrel.h"

namespace vantrel::cli {

// One scale as the user named it, ready to connect.
struct Target {
  std::string label;    // what the user wrote, for messages
  std::string address;  // dotted "a.b.c.d:port" for the library; empty for non-TCP
};

// Every target of the global options: --scale and --scales (names resolved
// here, since the library takes dotted addresses only), or the one serial,
// USB or script-file link. A usage failure for a name that does not
// resolve, an unreadable list file, or no target at all.
std::vector<Target> ResolveTargets(const GlobalOptions &options);

// "host[:port]" as a dotted address with its port; a usage failure when the
// name does not resolve or the port is not a number.
std::string ResolveAddress(const std::string &text);

struct OpenLink {
  KQ_Link *link = nullptr;
  int error = 0;  // the socket error of a failed connect
};

// What a command expects one exchange to move, for its default deadline: a
// put counts its record lines; a read assumes the table of a well-filled
// scale; everything else is a few lines.
inline constexpr std::size_t kTableBytes = std::size_t{4} << 20;
inline constexpr std::size_t kSmallBytes = std::size_t{64} << 10;

// How long one exchange with a scale may take: --deadline when given (0 for
// no bound); else 60 s plus three times what the bytes take at the slowest
// pace of the link: 10 kB/s on TCP and USB (a flow-controlled scale takes
// 1,000 bytes per 100 ms), the baud rate / 10 bytes a second on a serial
// line. A scale that is only slow stays well within it; one that trickles
// lines for ever is stopped.
int DeadlineMs(const GlobalOptions &options, std::size_t bytes);

// Opens the link to a target on the calling thread, applies --mode and
// bounds each exchange on it by the deadline for bytes.
OpenLink Connect(const GlobalOptions &options, const Target &target,
                 std::size_t bytes = kSmallBytes);

// Connects every target at once, one thread each, in target order.
std::vector<OpenLink> ConnectAll(const GlobalOptions &options, const std::vector<Target> &targets,
                                 std::size_t bytes = kSmallBytes);

}  // namespace vantrel::cli
