// What a socket does the same on every platform: the last error, the
// addresses, the options, the send loop, the names, and the bounded waits
// of a socket whose link's call has a deadline. What is left to each
// system's folder is the system's own calls: creating, closing and
// accepting, one wait for readiness, one send or receive, and the modes.
#include "platform/socket.h"

#include <algorithm>

#include "platform/socket_calls.h"

namespace vantrel::platform {

namespace {

// The system's own slot is overwritten by whatever the library calls
// next; the code is kept at the moment a call fails.
thread_local int lastError = 0;

// For a wait that nothing bounds but a cancel that may come: long enough to
// be no bound at all.
constexpr int32_t kLongestWaitMs = INT32_MAX;

bool SetIntOption(SocketHandle handle, int level, int option, int value) {
  if (setsockopt(Native(handle), level, option, reinterpret_cast<const char *>(&value),
                 sizeof value) != 0) {
    return Fail();
  }
  return true;
}

bool SetTimeout(SocketHandle handle, int option, int32_t milliseconds) {
  if (milliseconds < 0) return Fail(InvalidArgumentError());
  return os::SetTimeoutOption(handle, option, milliseconds) || Fail();
}

// getpeername or getsockname, for an IPv4 endpoint only.
using NameCall = decltype(&getpeername);
bool ReadName(NameCall call, SocketHandle handle, Endpoint &out) {
  sockaddr_in sa{};
  AddressLength len = sizeof sa;
  if (call(Native(handle), reinterpret_cast<sockaddr *>(&sa), &len) != 0) return Fail();
  if (sa.sin_family != AF_INET) return Fail(os::NotIpv4Error());
  out = FromSockaddr(sa);
  return true;
}

// The error a connect or a reset left on the socket; false when it cannot
// be read.
bool TakePendingError(SocketHandle handle, int &pending) {
  pending = 0;
  AddressLength len = sizeof pending;
  return getsockopt(Native(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&pending),
                    &len) == 0;
}

}  // namespace

bool Fail() {
  lastError = os::CallError();
  return false;
}

bool Fail(int code) {
  lastError = code;
  return false;
}

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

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

uint32_t ParseDottedAddress(const std::string &text) { return ntohl(inet_addr(text.c_str())); }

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

Socket Socket::ListenTcp(Endpoint local, int backlog) {
  Socket s = CreateTcp();
  if (!s.Valid()) return s;
  os::SetListeningPortOption(s.handle_);
  sockaddr_in sa = ToSockaddr(local);
  if (bind(Native(s.handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
      listen(Native(s.handle_), backlog) != 0) {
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

void Socket::CloseWithReset() {
  if (Valid()) {
    linger abortive{1, 0};
    setsockopt(Native(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abortive),
               sizeof abortive);
  }
  Close();
}

bool Socket::SetReceiveBufferSize(int32_t bytes) {
  return SetIntOption(handle_, SOL_SOCKET, SO_RCVBUF, bytes);
}
bool Socket::SetSendBufferSize(int32_t bytes) {
  return SetIntOption(handle_, SOL_SOCKET, SO_SNDBUF, bytes);
}
bool Socket::SetNoDelay(bool on) {
  const int value = on ? 1 : 0;
  // The last error is left alone: a refusal here fails no call of the host.
  return setsockopt(Native(handle_), IPPROTO_TCP, TCP_NODELAY,
                    reinterpret_cast<const char *>(&value), sizeof value) == 0;
}
bool Socket::SetTimeoutOption(bool send, int32_t ms) {
  return SetTimeout(handle_, send ? SO_SNDTIMEO : SO_RCVTIMEO, ms);
}

bool Socket::ConnectWithin(Endpoint remote, int32_t timeoutMs) {
  sockaddr_in sa = ToSockaddr(remote);
  if (connect(Native(handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) return true;
  if (!os::ConnectPending(os::CallError())) return Fail();
  if (WaitOnce(true, timeoutMs) != Readiness::Ready) return false;
  int error = 0;
  if (!TakePendingError(handle_, error)) return Fail();
  if (error != 0) return Fail(error);
  return true;
}

bool Socket::SendAll(std::string_view data, std::size_t maxPiece) {
  while (!data.empty()) {
    IoResult r = Send(data.data(), std::min(data.size(), maxPiece));
    if (r.status != IoResult::Status::Done || r.bytes == 0) return false;
    data.remove_prefix(r.bytes);
  }
  return true;
}

bool Socket::PeerClosed() {
  char byte = 0;
  const IoResult seen = PeekNow(&byte, 1);
  if (seen.status == IoResult::Status::Closed) return !Fail(ConnectionResetError());
  if (seen.status == IoResult::Status::Failed) return !Fail();
  // Unread answer bytes, or none: the socket's error still tells of a reset.
  int pending = 0;
  if (!TakePendingError(handle_, pending)) return !Fail();
  if (pending != 0) return !Fail(pending);
  return false;
}

Readiness Socket::WaitReadable(int32_t timeoutMs) {
  if (Bounded() && timeoutMs > 0) return WaitBounded(false, timeoutMs);
  return WaitOnce(false, timeoutMs);
}

void Socket::CloseAfterPeer() {
  const int cause = LastSocketError();
  ShutdownSend();
  Close();
  SetLastSocketError(cause);
}

bool Socket::PeerName(Endpoint &out) { return ReadName(getpeername, handle_, out); }
bool Socket::LocalName(Endpoint &out) { return ReadName(getsockname, handle_, out); }

Socket Socket::Accept(int32_t timeoutMs) {
  if (WaitOnce(false, timeoutMs) != Readiness::Ready) return Socket();
  const SocketHandle accepted = os::AcceptNow(handle_);
  if (accepted == kNoSocket) Fail();
  return Socket(accepted);
}

Readiness Socket::WaitBounded(bool forWrite, int32_t optionMs) {
  const int64_t start = MonotonicMs();
  for (;;) {
    int32_t own = 0;
    if (optionMs > 0) {
      const int64_t spent = MonotonicMs() - start;
      if (spent >= optionMs) {
        SetLastSocketError(TimedOutError());
        return Readiness::TimedOut;
      }
      own = static_cast<int32_t>(optionMs - spent);
    }
    const int32_t wait = deadline_->WaitMs(own);
    if (wait == 0) {
      SetLastSocketError(TimedOutError());
      return Readiness::TimedOut;
    }
    const Readiness ready =
        WaitOnce(forWrite, wait == CallDeadline::kNoLimit ? kLongestWaitMs : wait);
    if (ready != Readiness::TimedOut) return ready;
  }
}

// What can move at once moves without a wait, so a transfer in full flow
// costs one call a piece as without a deadline.
IoResult Socket::BoundedMove(bool forWrite, void *data, std::size_t size) {
  for (;;) {
    IoResult moved = forWrite ? SendNow(static_cast<const char *>(data), size)
                              : ReceiveNow(static_cast<char *>(data), size);
    if (moved.status != IoResult::Status::TimedOut) return moved;
    const Readiness ready = WaitBounded(forWrite, forWrite ? sendTimeoutMs_ : receiveTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
  }
}

// Kept as well as set: the waits a deadline cuts into slices count against
// them, and not every Winsock (Wine's among them) ends a blocking call when
// the option's time has passed, so each call there also waits for
// readiness first, for at most that time.
bool Socket::SetReceiveTimeout(int32_t ms) {
  if (!SetTimeoutOption(false, ms)) return false;
  receiveTimeoutMs_ = ms;
  return true;
}

bool Socket::SetSendTimeout(int32_t ms) {
  if (!SetTimeoutOption(true, ms)) return false;
  sendTimeoutMs_ = ms;
  return true;
}

}  // namespace vantrel::platform
