#include "platform/socket.h"

#include "platform/socket_calls.h"

namespace vantrel::platform {

namespace {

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
  FD_SET(Native(handle), &set);
  FD_SET(Native(handle), &failed);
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

// Not every Winsock (Wine's among them) ends a blocking call when the
// option's time has passed, so a call on a socket with a time-out first
// waits for readiness, for at most that time. Done when the call may go on.
IoResult WaitBeforeCall(SocketHandle handle, Wait what, int32_t timeoutMs) {
  if (timeoutMs <= 0) return {IoResult::Status::Done, 0};
  const Readiness ready = SelectOne(handle, what, timeoutMs);
  if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
  if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
  return {IoResult::Status::Done, 0};
}

// A blocking send or receive that failed with code.
IoResult FailedCall(int code) {
  if (code == WSAETIMEDOUT || code == WSAEWOULDBLOCK) {
    Fail(WSAETIMEDOUT);
    return {IoResult::Status::TimedOut, 0};
  }
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

// Winsock has no MSG_DONTWAIT: a zero wait for readiness says whether a
// receive would return at once.
bool ReadableNow(SocketHandle handle) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Native(handle), &set);
  timeval none{};
  return select(0, &set, nullptr, nullptr, &none) > 0;
}

}  // namespace

namespace os {

// WSAGetLastError is per thread already, but whatever the library calls
// next may overwrite it.
int CallError() { return WSAGetLastError(); }
int NotIpv4Error() { return WSAEAFNOSUPPORT; }
bool ConnectPending(int code) { return code == WSAEWOULDBLOCK; }

// Winsock takes the time-outs as a DWORD of milliseconds.
bool SetTimeoutOption(SocketHandle handle, int option, int32_t milliseconds) {
  const DWORD ms = static_cast<DWORD>(milliseconds);
  return setsockopt(Native(handle), SOL_SOCKET, option, reinterpret_cast<const char *>(&ms),
                    sizeof ms) == 0;
}

void SetListeningPortOption(SocketHandle handle) {
  BOOL on = TRUE;
  setsockopt(Native(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char *>(&on),
             sizeof on);
}

SocketHandle AcceptNow(SocketHandle listening) {
  SOCKET s = accept(Native(listening), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s);
}

}  // namespace os

int TimedOutError() { return WSAETIMEDOUT; }
int MessageTooLongError() { return WSAEMSGSIZE; }
int InvalidArgumentError() { return WSAEINVAL; }
int ConnectionResetError() { return WSAECONNRESET; }

Socket Socket::CreateTcp() {
  // Not inherited by programs the host starts.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    Fail();
    return Socket();
  }
  return Socket(static_cast<SocketHandle>(s));
}

void Socket::Close() {
  if (Valid()) closesocket(Native(handle_));
  handle_ = kNoSocket;
}

bool Socket::SetNonBlocking(bool on) {
  u_long mode = on ? 1 : 0;
  if (ioctlsocket(Native(handle_), FIONBIO, &mode) != 0) return Fail();
  return true;
}

IoResult Socket::Send(const char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(true, const_cast<char *>(data), size);
  if (const IoResult waited = WaitBeforeCall(handle_, Wait::Write, sendTimeoutMs_);
      waited.status != IoResult::Status::Done) {
    return waited;
  }
  const int n = send(Native(handle_), data, static_cast<int>(size), 0);
  if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  return FailedCall(WSAGetLastError());
}

// Winsock has no MSG_DONTWAIT: the socket does not block for this one call.
IoResult Socket::SendNow(const char *data, std::size_t size) {
  u_long on = 1;
  u_long off = 0;
  if (ioctlsocket(Native(handle_), FIONBIO, &on) != 0) {
    Fail();
    return {IoResult::Status::Failed, 0};
  }
  const int n = send(Native(handle_), data, static_cast<int>(size), 0);
  const int code = n < 0 ? WSAGetLastError() : 0;
  ioctlsocket(Native(handle_), FIONBIO, &off);
  if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (code == WSAEWOULDBLOCK) return {IoResult::Status::TimedOut, 0};
  Fail(code);
  return {IoResult::Status::Failed, 0};
}

Readiness Socket::WaitOnce(bool forWrite, int32_t timeoutMs) {
  return SelectOne(handle_, forWrite ? Wait::Write : Wait::Read, timeoutMs);
}

IoResult Socket::Receive(char *data, std::size_t size) {
  if (Bounded()) return BoundedMove(false, data, size);
  if (const IoResult waited = WaitBeforeCall(handle_, Wait::Read, receiveTimeoutMs_);
      waited.status != IoResult::Status::Done) {
    return waited;
  }
  const int n = recv(Native(handle_), data, static_cast<int>(size), 0);
  if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (n == 0) {
    Fail(WSAECONNRESET);
    return {IoResult::Status::Closed, 0};
  }
  return FailedCall(WSAGetLastError());
}

IoResult Socket::PeekNow(char *data, std::size_t size) {
  if (!ReadableNow(handle_)) return {IoResult::Status::TimedOut, 0};
  const int n = recv(Native(handle_), data, static_cast<int>(size), MSG_PEEK);
  if (n > 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
  if (n == 0) return {IoResult::Status::Closed, 0};
  return {IoResult::Status::Failed, 0};
}

IoResult Socket::ReceiveNow(char *data, std::size_t size) {
  if (!ReadableNow(handle_)) return {IoResult::Status::TimedOut, 0};
  const int n = recv(Native(handle_), data, static_cast<int>(size), 0);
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

bool Socket::ShutdownSend() {
  if (shutdown(Native(handle_), SD_SEND) != 0) return Fail();
  return true;
}

}  // namespace vantrel::platform
