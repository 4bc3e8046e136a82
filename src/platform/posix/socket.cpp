#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace vantrel::platform {

namespace {

thread_local int lastError = 0;

// Saves errno as this thread's last socket error and reports failure.
bool Fail() {
  lastError = errno;
  return false;
}

bool Fail(int code) {
  lastError = code;
  return false;
}

int Fd(SocketHandle handle) { return static_cast<int>(handle); }

sockaddr_in ToSockaddr(Endpoint e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.address);
  sa.sin_port = htons(e.port);
  return sa;
}

Endpoint FromSockaddr(const sockaddr_in &sa) {
  return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// getpeername or getsockname, for an IPv4 endpoint only.
using NameCall = int (*)(int, sockaddr *, socklen_t *);
bool ReadName(NameCall call, SocketHandle handle, Endpoint &out) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (call(Fd(handle), reinterpret_cast<sockaddr *>(&sa), &len) != 0) return Fail();
  if (sa.sin_family != AF_INET) return Fail(EAFNOSUPPORT);
  out = FromSockaddr(sa);
  return true;
}

bool IsWouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

bool SetTimeout(SocketHandle handle, int option, int32_t milliseconds) {
  if (milliseconds < 0) return Fail(EINVAL);
  timeval tv{};
  tv.tv_sec = milliseconds / 1000;
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  if (setsockopt(Fd(handle), SOL_SOCKET, option, &tv, sizeof tv) != 0) return Fail();
  return true;
}

bool SetIntOption(SocketHandle handle, int option, int32_t value) {
  int v = value;
  if (setsockopt(Fd(handle), SOL_SOCKET, option, &v, sizeof v) != 0) return Fail();
  return true;
}

// poll() on one descriptor, restarting after signals with the time left.
Readiness PollOne(SocketHandle handle, short events, int32_t timeoutMs) {
  if (timeoutMs < 0) {
    Fail(EINVAL);
    return Readiness::Failed;
  }
  const int64_t start = MonotonicMs();
  int32_t left = timeoutMs;
  for (;;) {
    pollfd p{Fd(handle), events, 0};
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

}  // namespace

uint32_t ParseDottedAddress(const std::string &text) {
  return ntohl(inet_addr(text.c_str()));
}

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }
int TimedOutError() { return ETIMEDOUT; }
int MessageTooLongError() { return EMSGSIZE; }
int InvalidArgumentError() { return EINVAL; }
int ConnectionResetError() { return ECONNRESET; }

Socket &Socket::operator=(Socket &&other) noexcept {
  if (this != &other) {
    Close();
    deadline_ = other.deadline_;
    receiveTimeoutMs_ = other.receiveTimeoutMs_;
    sendTimeoutMs_ = other.sendTimeoutMs_;
    handle_ = other.Release();
  }
  return *this;
}

Socket Socket::CreateTcp() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) Fail();
  return Socket(fd < 0 ? kNoSocket : fd);
}

Socket Socket::ListenTcp(Endpoint local, int backlog) {
  Socket s = CreateTcp();
  if (!s.Valid()) return s;
  int on = 1;
  setsockopt(Fd(s.handle_), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = ToSockaddr(local);
  if (bind(Fd(s.handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
      listen(Fd(s.handle_), backlog) != 0) {
    Fail();
    s.Close();
  }
  return s;
}

SocketHandle Socket::Release() {
  SocketHandle h = handle_;
  handle_ = kNoSocket;
  return h;
}

void Socket::Close() {
  if (Valid()) close(Fd(handle_));
  handle_ = kNoSocket;
}

void Socket::CloseWithReset() {
  if (Valid()) {
    linger abortive{1, 0};
    setsockopt(Fd(handle_), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  Close();
}

bool Socket::SetReceiveBufferSize(int32_t bytes) { return SetIntOption(handle_, SO_RCVBUF, bytes); }
bool Socket::SetSendBufferSize(int32_t bytes) { return SetIntOption(handle_, SO_SNDBUF, bytes); }
bool Socket::SetNoDelay(bool on) {
  int value = on ? 1 : 0;
  // The last error is left alone: a refusal here fails no call of the host.
  return setsockopt(Fd(handle_), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}
bool Socket::SetTimeoutOption(bool send, int32_t ms) {
  return SetTimeout(handle_, send ? SO_SNDTIMEO : SO_RCVTIMEO, ms);
}

bool Socket::SetNonBlocking(bool on) {
  int flags = fcntl(Fd(handle_), F_GETFL, 0);
  if (flags < 0) return Fail();
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(Fd(handle_), F_SETFL, flags) != 0) return Fail();
  return true;
}

bool Socket::ConnectWithin(Endpoint remote, int32_t timeoutMs) {
  sockaddr_in sa = ToSockaddr(remote);
  if (connect(Fd(handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return Fail();
  if (PollOne(handle_, POLLOUT, timeoutMs) != Readiness::Ready) return false;
  int error = 0;
  socklen_t len = sizeof error;
  if (getsockopt(Fd(handle_), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return Fail();
  if (error != 0) return Fail(error);
  return true;
}

IoResult Socket::Send(const char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(true, const_cast<char *>(data), size);
  for (;;) {
    ssize_t n = send(Fd(handle_), data, size, MSG_NOSIGNAL);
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
    ssize_t n = send(Fd(handle_), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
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

bool Socket::SendAll(std::string_view data, std::size_t maxPiece) {
  while (!data.empty()) {
    IoResult r = Send(data.data(), std::min(data.size(), maxPiece));
    if (r.status != IoResult::Status::Done || r.bytes == 0) return false;
    data.remove_prefix(r.bytes);
  }
  return true;
}

namespace {

// One receive call. Would-block is a time-out; only a call that was meant to
// wait stores it as the error, an empty socket asked without waiting is none.
IoResult ReceiveOnce(SocketHandle handle, char *data, std::size_t size, int flags) {
  for (;;) {
    ssize_t n = recv(Fd(handle), data, size, flags);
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

IoResult Socket::Receive(char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(false, data, size);
  return ReceiveOnce(handle_, data, size, 0);
}

IoResult Socket::PeekNow(char *data, std::size_t size) {
  for (;;) {
    ssize_t n = recv(Fd(handle_), data, size, MSG_PEEK | MSG_DONTWAIT);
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

bool Socket::PeerClosed() {
  char byte = 0;
  for (;;) {
    ssize_t n = recv(Fd(handle_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) break;  // unread answer bytes: SO_ERROR still tells of a reset
    if (n == 0) return !Fail(ECONNRESET);
    if (errno == EINTR) continue;
    if (IsWouldBlock(errno)) break;
    return !Fail();
  }
  int pending = 0;
  socklen_t len = sizeof pending;
  if (getsockopt(Fd(handle_), SOL_SOCKET, SO_ERROR, &pending, &len) != 0) return !Fail();
  if (pending != 0) return !Fail(pending);
  return false;
}

Readiness Socket::WaitReadable(int32_t timeoutMs) {
  if (Bounded() && timeoutMs > 0) return WaitBounded(false, timeoutMs);
  return PollOne(handle_, POLLIN, timeoutMs);
}

bool Socket::ShutdownSend() {
  if (shutdown(Fd(handle_), SHUT_WR) != 0) return Fail();
  return true;
}

bool Socket::PeerName(Endpoint &out) { return ReadName(getpeername, handle_, out); }
bool Socket::LocalName(Endpoint &out) { return ReadName(getsockname, handle_, out); }

Socket Socket::Accept(int32_t timeoutMs) {
  if (PollOne(handle_, POLLIN, timeoutMs) != Readiness::Ready) return Socket();
  int fd = accept4(Fd(handle_), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    Fail();
    return Socket();
  }
  return Socket(fd);
}

}  // namespace vantrel::platform
