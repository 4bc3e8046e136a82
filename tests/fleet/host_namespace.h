// A host of a chain for a test: a network namespace of its own, held open
// by a process that the object ends (by its id), joined to the test's own
// namespace by veth pairs. Programs run inside through Enter(). Needs
// root in a namespace the test made itself (VANTREL_TEST_IN_PRIVATE_NETNS),
// so the links never touch the machine's network.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::test {

class HostNamespace {
 public:
  // Throws std::runtime_error when the namespace cannot be made.
  HostNamespace();
  ~HostNamespace();
  HostNamespace(const HostNamespace &) = delete;
  HostNamespace &operator=(const HostNamespace &) = delete;

  // The words that run a program inside, and end it should the test die:
  // setpriv and nsenter, which each run the next in their own place, so
  // its process id is the program's.
  std::vector<std::string> Enter() const;
  // A veth pair named name on both sides: inside/24 here, outside/24 in
  // the test's namespace. Throws when it cannot.
  void Link(const std::string &name, const std::string &inside, const std::string &outside);
  // A route inside to net through the link whose far end is via.
  void Route(const std::string &net, const std::string &via);
  // The link's end in the test's namespace up or down: down cuts the host
  // off along that link, as a pulled cable does.
  static void SetLink(const std::string &name, bool up);

 private:
  void Inside(std::vector<std::string> args);
  pid_t holder_ = -1;
};

// Runs a command, waiting at most 10 s; throws when it fails.
void RunCommand(const std::vector<std::string> &args);

}  // namespace vantrel::test
