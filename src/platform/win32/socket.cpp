#include "platform/socket.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {

// WSAGetLastError is per thread already, but whatever the library calls
// next may overwrite it; the code is kept at the moment a call fails.
thread_local int lastError = 0;

bool Fail() {
  lastError = WSAGetLastError();
  return false;
}

bool Fail(int code) {
  lastError = code;
  return false;
}

SOCKET Raw(SocketHandle handle) { return static_cast<SOCKET>(handle); }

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

using NameCall = int(WSAAPI *)(SOCKET, sockaddr *, int *);
bool ReadName(NameCall call, SocketHandle handle, Endpoint &out) {
  sockaddr_in sa{};
  int len = sizeof sa;
  if (call(Raw(handle), reinterpret_cast<sockaddr *>(&sa), &len) != 0) return Fail();
  if (sa.sin_family != AF_INET) return Fail(WSAEAFNOSUPPORT);
  out = FromSockaddr(sa);
  return true;
}

// Winsock takes the time-outs as a DWORD of milliseconds.
bool SetTimeout(SocketHandle handle, int option, int32_t milliseconds) {
  if (milliseconds < 0) return Fail(WSAEINVAL);
  const DWORD ms = static_cast<DWORD>(milliseconds);
  if (setsockopt(Raw(handle), SOL_SOCKET, option, reinterpret_cast<const char *>(&ms),
                 sizeof ms) != 0) {
    return Fail();
  }
  return true;
}

bool SetIntOption(SocketHandle handle, int option, int32_t value) {
  int v = value;
  if (setsockopt(Raw(handle), SOL_SOCKET, option, reinterpret_cast<const char *>(&v), sizeof v) !=
      0) {
    return Fail();
  }
  return true;
}

// select() on one socket. Exceptional readiness counts when connecting,
// since that is how Winsock reports a refused connection.
enum class Wait { Read, Write };
Readiness SelectOne(SocketHandle handle, Wait what, int32_t timeoutMs) {
  if (timeoutMs < 0) {
    Fail(WSAEINVAL);
    return Readiness::Failed;
  }
  fd_set set;
  fd_set failed;
  FD_ZERO(&set);
  FD_ZERO(&failed);
  FD_SET(Raw(handle), &set);
  FD_SET(Raw(handle), &failed);
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  const int n = select(0, what == Wait::Read ? &set : nullptr, what == Wait::Write ? &set : nullptr,
                       what == Wait::Write ? &failed : nullptr, &tv);
  if (n > 0) return Readiness::Ready;
  if (n == 0) {
    Fail(WSAETIMEDOUT);
    return Readiness::TimedOut;
  }
  Fail();
  return Readiness::Failed;
}

bool IsTimeout(int code) { return code == WSAETIMEDOUT || code == WSAEWOULDBLOCK; }

}  // namespace

uint32_t ParseDottedAddress(const std::string &text) { return ntohl(inet_addr(text.c_str())); }

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }
int TimedOutError() { return WSAETIMEDOUT; }
int MessageTooLongError() { return WSAEMSGSIZE; }
int InvalidArgumentError() { return WSAEINVAL; }
int ConnectionResetError() { return WSAECONNRESET; }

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
  // Not inherited by programs the host starts.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    Fail();
    return Socket();
  }
  return Socket(static_cast<SocketHandle>(s));
}

Socket Socket::ListenTcp(Endpoint local, int backlog) {
  Socket s = CreateTcp();
  if (!s.Valid()) return s;
  // Exclusive use of the port: under Winsock SO_REUSEADDR would let another
  // program bind the same port and steal connections.
  BOOL on = TRUE;
  setsockopt(Raw(s.handle_), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on),
             sizeof on);
  sockaddr_in sa = ToSockaddr(local);
  if (bind(Raw(s.handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
      listen(Raw(s.handle_), backlog) != 0) {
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
  if (Valid()) closesocket(Raw(handle_));
  handle_ = kNoSocket;
}

void Socket::CloseWithReset() {
  if (Valid()) {
    linger abortive{1, 0};
    setsockopt(Raw(handle_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abortive),
               sizeof abortive);
  }
  Close();
}

bool Socket::SetReceiveBufferSize(int32_t bytes) { return SetIntOption(handle_, SO_RCVBUF, bytes); }
bool Socket::SetSendBufferSize(int32_t bytes) { return SetIntOption(handle_, SO_SNDBUF, bytes); }
bool Socket::SetNoDelay(bool enable) {
  BOOL on = enable ? TRUE : FALSE;
  // The last error is left alone: a refusal here fails no call of the host.
  return setsockopt(Raw(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on),
                    sizeof on) == 0;
}
bool Socket::SetTimeoutOption(bool send, int32_t ms) {
  return SetTimeout(handle_, send ? SO_SNDTIMEO : SO_RCVTIMEO, ms);
}

bool Socket::SetNonBlocking(bool on) {
  u_long mode = on ? 1 : 0;
  if (ioctlsocket(Raw(handle_), FIONBIO, &mode) != 0) return Fail();
  return true;
}

bool Socket::ConnectWithin(Endpoint remote, int32_t timeoutMs) {
  sockaddr_in sa = ToSockaddr(remote);
  if (connect(Raw(handle_), reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return Fail();
  if (SelectOne(handle_, Wait::Write, timeoutMs) != Readiness::Ready) return false;
  int error = 0;
  int len = sizeof error;
  if (getsockopt(Raw(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &len) != 0) {
    return Fail();
  }
  if (error != 0) return Fail(error);
  return true;
}

IoResult Socket::Send(const char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(true, const_cast<char *>(data), size);
  if (sendTimeoutMs_ > 0) {
    const Readiness ready = SelectOne(handle_, Wait::Write, sendTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
  }
  const int n = send(Raw(handle_), data, static_cast<int>(size), 0);
  if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  const int code = WSAGetLastError();
  if (IsTimeout(code)) {
    Fail(WSAETIMEDOUT);
    return {IoResult::Status::TimedOut, 0};
  }
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

// Winsock has no MSG_DONTWAIT: the socket does not block for this one call.
IoResult Socket::SendNow(const char *data, std::size_t size) {
  u_long on = 1;
  u_long off = 0;
  if (ioctlsocket(Raw(handle_), FIONBIO, &on) != 0) {
    Fail();
    return {IoResult::Status::Failed, 0};
  }
  const int n = send(Raw(handle_), data, static_cast<int>(size), 0);
  const int code = n < 0 ? WSAGetLastError() : 0;
  ioctlsocket(Raw(handle_), FIONBIO, &off);
  if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (code == WSAEWOULDBLOCK) return {IoResult::Status::TimedOut, 0};
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

Readiness Socket::WaitOnce(bool forWrite, int32_t timeoutMs) {
  return SelectOne(handle_, forWrite ? Wait::Write : Wait::Read, timeoutMs);
}

bool Socket::SendAll(std::string_view data, std::size_t maxPiece) {
  while (!data.empty()) {
    IoResult r = Send(data.data(), std::min(data.size(), maxPiece));
    if (r.status != IoResult::Status::Done || r.bytes == 0) return false;
    data.remove_prefix(r.bytes);
  }
  return true;
}

IoResult Socket::Receive(char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(false, data, size);
  if (receiveTimeoutMs_ > 0) {
    const Readiness ready = SelectOne(handle_, Wait::Read, receiveTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
  }
  const int n = recv(Raw(handle_), data, static_cast<int>(size), 0);
  if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (n == 0) {
    Fail(WSAECONNRESET);
    return {IoResult::Status::Closed, 0};
  }
  const int code = WSAGetLastError();
  if (IsTimeout(code)) {
    Fail(WSAETIMEDOUT);
    return {IoResult::Status::TimedOut, 0};
  }
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

namespace {

// Winsock has no MSG_DONTWAIT: a zero wait for readiness says whether a
// receive would return at once.
bool ReadableNow(SocketHandle handle) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Raw(handle), &set);
  timeval none{};
  return select(0, &set, nullptr, nullptr, &none) > 0;
}

}  // namespace

IoResult Socket::PeekNow(char *data, std::size_t size) {
  if (!ReadableNow(handle_)) return {IoResult::Status::TimedOut, 0};
  const int n = recv(Raw(handle_), data, static_cast<int>(size), MSG_PEEK);
  if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (n == 0) return {IoResult::Status::Closed, 0};
  return {IoResult::Status::Failed, 0};
}

IoResult Socket::ReceiveNow(char *data, std::size_t size) {
  if (!ReadableNow(handle_)) return {IoResult::Status::TimedOut, 0};
  const int n = recv(Raw(handle_), data, static_cast<int>(size), 0);
  if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (n == 0) {
    Fail(WSAECONNRESET);
    return {IoResult::Status::Closed, 0};
  }
  const int code = WSAGetLastError();
  if (code == WSAEWOULDBLOCK) return {IoResult::Status::TimedOut, 0};
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

bool Socket::PeerClosed() {
  if (ReadableNow(handle_)) {
    char byte = 0;
    const int n = recv(Raw(handle_), &byte, 1, MSG_PEEK);
    if (n == 0) return !Fail(WSAECONNRESET);
    if (n < 0) return !Fail();
    // Unread answer bytes: SO_ERROR still tells of a reset.
  }
  int pending = 0;
  int len = sizeof pending;
  if (getsockopt(Raw(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&pending), &len) !=
      0) {
    return !Fail();
  }
  if (pending != 0) return !Fail(pending);
  return false;
}

Readiness Socket::WaitReadable(int32_t timeoutMs) {
  if (Bounded() && timeoutMs > 0) return WaitBounded(false, timeoutMs);
  return SelectOne(handle_, Wait::Read, timeoutMs);
}

bool Socket::ShutdownSend() {
  if (shutdown(Raw(handle_), SD_SEND) != 0) return Fail();
  return true;
}

bool Socket::PeerName(Endpoint &out) { return ReadName(getpeername, handle_, out); }
bool Socket::LocalName(Endpoint &out) { return ReadName(getsockname, handle_, out); }

Socket Socket::Accept(int32_t timeoutMs) {
  if (SelectOne(handle_, Wait::Read, timeoutMs) != Readiness::Ready) return Socket();
  SOCKET s = accept(Raw(handle_), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    Fail();
    return Socket();
  }
  return Socket(static_cast<SocketHandle>(s));
}

}  // namespace vantrel::platform
