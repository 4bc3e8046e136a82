#include "platform/socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/socket_calls.h"

namespace vantrel::platform {

namespace {

bool IsWouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

// poll() on one descriptor, restarting after signals with the time left.
Readiness PollOne(SocketHandle handle, short events, int32_t timeoutMs) {
  if (timeoutMs < 0) {
    Fail(EINVAL);
    return Readiness::Failed;
  }
  const int64_t start = MonotonicMs();
  int32_t left = timeoutMs;
  for (;;) {
    pollfd p{Native(handle), events, 0};
    int n = poll(&p, 1, left);
    if (n > 0) return Readiness::Ready;
    if (n == 0) {
      Fail(ETIMEDOUT);
      return Readiness::TimedOut;
    }
    if (errno != EINTR) {
      Fail();
      return Readiness::Failed;
    }
    int64_t spent = MonotonicMs() - start;
    left = spent >= timeoutMs ? 0 : static_cast<int32_t>(timeoutMs - spent);
  }
}

// One receive call. Would-block is a time-out; only a call that was meant to
// wait stores it as the error, an empty socket asked without waiting is none.
IoResult ReceiveOnce(SocketHandle handle, char *data, std::size_t size, int flags) {
  for (;;) {
    ssize_t n = recv(Native(handle), data, size, flags);
    if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
    if (n == 0) {
      Fail(ECONNRESET);
      return {IoResult::Status::Closed, 0};
    }
    if (errno == EINTR) continue;
    if (IsWouldBlock(errno)) {
      if ((flags & MSG_DONTWAIT) == 0) Fail(ETIMEDOUT);
      return {IoResult::Status::TimedOut, 0};
    }
    Fail();
    return {IoResult::Status::Failed, 0};
  }
}

}  // namespace

namespace os {

int CallError() { return errno; }
int NotIpv4Error() { return EAFNOSUPPORT; }
bool ConnectPending(int code) { return code == EINPROGRESS || code == EINTR; }

bool SetTimeoutOption(SocketHandle handle, int option, int32_t milliseconds) {
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return setsockopt(Native(handle), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

void SetListeningPortOption(SocketHandle handle) {
  int on = 1;
  setsockopt(Native(handle), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

SocketHandle AcceptNow(SocketHandle listening) {
  int fd = accept4(Native(listening), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

}  // namespace os

int TimedOutError() { return ETIMEDOUT; }
int MessageTooLongError() { return EMSGSIZE; }
int InvalidArgumentError() { return EINVAL; }
int ConnectionResetError() { return ECONNRESET; }

Socket Socket::CreateTcp() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) Fail();
  return Socket(fd < 0 ? kNoSocket : fd);
}

void Socket::Close() {
  if (Valid()) close(Native(handle_));
  handle_ = kNoSocket;
}

bool Socket::SetNonBlocking(bool on) {
  int flags = fcntl(Native(handle_), F_GETFL, 0);
  if (flags < 0) return Fail();
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(Native(handle_), F_SETFL, flags) != 0) return Fail();
  return true;
}

IoResult Socket::Send(const char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(true, const_cast<char *>(data), size);
  for (;;) {
    ssize_t n = send(Native(handle_), data, size, MSG_NOSIGNAL);
    if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
    if (errno == EINTR) continue;
    if (IsWouldBlock(errno)) {
      Fail(ETIMEDOUT);
      return {IoResult::Status::TimedOut, 0};
    }
    Fail();
    return {IoResult::Status::Failed, 0};
  }
}

IoResult Socket::SendNow(const char *data, std::size_t size) {
  for (;;) {
    ssize_t n = send(Native(handle_), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
    if (errno == EINTR) continue;
    if (IsWouldBlock(errno)) return {IoResult::Status::TimedOut, 0};
    Fail();
    return {IoResult::Status::Failed, 0};
  }
}

Readiness Socket::WaitOnce(bool forWrite, int32_t timeoutMs) {
  return PollOne(handle_, forWrite ? POLLOUT : POLLIN, timeoutMs);
}

IoResult Socket::Receive(char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(false, data, size);
  return ReceiveOnce(handle_, data, size, 0);
}

IoResult Socket::PeekNow(char *data, std::size_t size) {
  for (;;) {
    ssize_t n = recv(Native(handle_), data, size, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
    if (n == 0) return {IoResult::Status::Closed, 0};
    if (errno == EINTR) continue;
    if (IsWouldBlock(errno)) return {IoResult::Status::TimedOut, 0};
    return {IoResult::Status::Failed, 0};
  }
}

IoResult Socket::ReceiveNow(char *data, std::size_t size) {
  return ReceiveOnce(handle_, data, size, MSG_DONTWAIT);
}

bool Socket::ShutdownSend() {
  if (shutdown(Native(handle_), SHUT_WR) != 0) return Fail();
  return true;
}

}  // namespace vantrel::platform
