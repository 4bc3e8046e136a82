#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace vantrel::sim {

StopSignal::StopSignal() {
  if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("cannot create the stop pipe");
}

StopSignal::~StopSignal() {
  close(fds_[0]);
  close(fds_[1]);
}

void StopSignal::Trigger() {
  char byte = 1;
  // The pipe only has to become readable; a second trigger may find it full.
  [[maybe_unused]] ssize_t n = write(fds_[1], &byte, 1);
}

bool StopSignal::WaitFor(int ms) const {
  pollfd p{fds_[0], POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

}  // namespace vantrel::sim
