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

// Opens the link to a target on the calling thread and applies --mode.
OpenLink Connect(const GlobalOptions &options, const Target &target);

// Connects every target at once, one thread each, in target order.
std::vector<OpenLink> ConnectAll(const GlobalOptions &options, const std::vector<Target> &targets);

}  // namespace vantrel::cli
