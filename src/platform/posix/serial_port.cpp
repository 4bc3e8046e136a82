#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/posix/termios_settings.h"

namespace vantrel::platform {

namespace {

// What is left of a wait that ends at deadline, never below zero.
int Remaining(int64_t deadline) {
  const int64_t left = deadline - MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

int64_t DeadlineAfter(int32_t timeoutMs) { return MonotonicMs() + (timeoutMs > 0 ? timeoutMs : 0); }

// Waits until the port is ready for events or the deadline passes. True
// when it is ready; a hang-up or an error counts as ready so that the
// following read or write reports it. A port that keeps signalling ready
// without moving a byte is cut off by the callers once the deadline is gone.
bool WaitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, Remaining(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

bool TakeExclusively(int fd) {
  // A program that made the port exclusive holds it, even when the kernel
  // let this open through because it runs as root.
  int heldExclusively = 0;
  if (ioctl(fd, TIOCGEXCL, &heldExclusively) == 0 && heldExclusively) return false;
  // The lock keeps out every program that locks as well, root included; the
  // exclusive mode also keeps out programs that do not lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  return ioctl(fd, TIOCEXCL) == 0;
}

bool Configure(int fd, const SerialSettings &settings) {
  termios current{};
  if (tcgetattr(fd, &current) != 0) return false;
  const auto wanted = TermiosFor(current, settings);
  if (!wanted) return false;
  return tcsetattr(fd, TCSANOW, &*wanted) == 0;
}

}  // namespace

std::string SerialPortPath(int32_t port) {
  if (port < 1) return {};
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string &path,
                                             const SerialSettings &settings) {
  if (path.empty()) return nullptr;
  // Non-blocking so that the open does not wait for a carrier and every
  // later read and write is bounded by poll instead of by the driver.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd) || !TakeExclusively(fd)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<SerialPort> port(new SerialPort(fd));
  if (!Configure(fd, settings)) return nullptr;
  return port;
}

SerialPort::~SerialPort() {
  const int fd = static_cast<int>(handle_);
  // The exclusive mode can outlive the descriptor (a pseudo-terminal keeps
  // it while its master is open), so it is given back explicitly.
  ioctl(fd, TIOCNXCL);
  close(fd);
}

bool SerialPort::WriteAll(std::string_view bytes, int32_t timeoutMs) {
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = DeadlineAfter(timeoutMs);
  bool waited = false;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // The driver's buffer is full, or the peer has sent XOFF: wait, but only
    // as long as the host allowed.
    if (waited && Remaining(deadline) == 0) return false;
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    waited = true;
  }
  return true;
}

bool SerialPort::ReadByte(char &byte, int32_t timeoutMs) {
  const int fd = static_cast<int>(handle_);
  const int64_t deadline = DeadlineAfter(timeoutMs);
  bool waited = false;
  for (;;) {
    const ssize_t n = read(fd, &byte, 1);
    if (n == 1) return true;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (waited && Remaining(deadline) == 0) return false;
    if (!WaitFor(fd, POLLIN, deadline)) return false;
    waited = true;
  }
}

}  // namespace vantrel::platform
