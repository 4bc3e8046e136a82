/*
 * Opens the master side of a pseudo-terminal and exchanges bytes over it with time limits. The
 * master is non-blocking, so reads and writes return at once and poll does the waiting, each time
 * for what is left of one deadline set at the start of the call.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vantrel::test {

namespace {

using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyPair::PtyPair() {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return;
  char name[128] = {};
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    master = -1;
    return;
  }
  slavePath = name;
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  if (master >= 0) close(master);
}

bool PtyPair::Write(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!bytes.empty()) {
    const ssize_t n = write(master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // EAGAIN means the buffer is full and EINTR that a signal came; both lead to another try
    // within the two seconds.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd p{master, POLLOUT, 0};
    if (poll(&p, 1, LeftMs(deadline)) <= 0) return false;
  }
  return true;
}

std::string PtyPair::ReadUntil(std::string_view suffix, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string got;
  // Every string ends with an empty suffix, so without the first test ReadFor would return at once
  // instead of reading until its time is up.
  while (suffix.empty() || !got.ends_with(suffix)) {
    char buffer[512];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    const int err = n < 0 ? errno : 0;
    if (err == EINTR) continue;
    // EIO: no slave is open, so nothing more can come.
    if (err == EIO) break;
    pollfd p{master, POLLIN, 0};
    const int left = LeftMs(deadline);
    // Checked after the read, so even a time-out of 0 returns bytes that were already waiting.
    if (left == 0 || poll(&p, 1, left) <= 0) break;
  }
  return got;
}

std::string PtyPair::ReadFor(int timeoutMs) { return ReadUntil({}, timeoutMs); }

}  // namespace vantrel::test
