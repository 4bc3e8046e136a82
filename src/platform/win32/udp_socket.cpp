/*
 * Sends and receives IPv4 datagrams over Winsock and sorts the result of a receive into ok,
 * truncated, timed out or failed. Create makes the socket; options and Bind come next, then
 * SendTo, WaitReadable and Receive. Failed Winsock calls store their code in the per-thread
 * variable that the TCP sockets use too. A call on an invalid socket returns failure without
 * storing a code.
 */
#include "platform/udp_socket.h"

#include <vector>

#include "platform/socket.h"
#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace {

SOCKET Raw(intptr_t handle) { return static_cast<SOCKET>(handle); }

bool Fail() {
  SetLastSocketError(WSAGetLastError());
  return false;
}

}  // namespace

UdpSocket &UdpSocket::operator=(UdpSocket &&other) noexcept {
  if (this != &other) {
    // Closing first keeps the old handle from leaking; other is emptied below so that just one
    // object closes the handle taken over.
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

UdpSocket UdpSocket::Create() {
  SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    Fail();
    return UdpSocket();
  }
  // Without this an ICMP "port unreachable" for an earlier send turns the
  // next receive into WSAECONNRESET, which would end a search early.
  BOOL report = FALSE;
  // WSAIoctl demands this pointer when no overlapped structure is given.
  DWORD unused = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &unused, nullptr, nullptr);
  return UdpSocket(static_cast<intptr_t>(s));
}

void UdpSocket::Close() {
  if (handle_ == kInvalid) return;
  closesocket(Raw(handle_));
  handle_ = kInvalid;
}

bool UdpSocket::SetIntOption(int name, int value) {
  if (!IsValid()) return false;
  return setsockopt(Raw(handle_), SOL_SOCKET, name, reinterpret_cast<const char *>(&value),
                    sizeof value) == 0 ||
         Fail();
}

bool UdpSocket::SetTimeout(int name, int32_t milliseconds) {
  if (!IsValid()) return false;
  // Zero means no time limit to Winsock, and negative values are turned into it.
  const DWORD ms = milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0;
  return setsockopt(Raw(handle_), SOL_SOCKET, name, reinterpret_cast<const char *>(&ms),
                    sizeof ms) == 0 ||
         Fail();
}

bool UdpSocket::SetReceiveTimeout(int32_t milliseconds) {
  return SetTimeout(SO_RCVTIMEO, milliseconds);
}
bool UdpSocket::SetSendTimeout(int32_t milliseconds) {
  return SetTimeout(SO_SNDTIMEO, milliseconds);
}
// Winsock counts payload bytes, but the same binary also runs on stacks
// that charge each datagram's bookkeeping against the buffer (Wine passes
// the figure on to Linux), where 512 bytes would hold barely two answers.
// A floor that costs nothing on Windows keeps a burst of answers intact.
bool UdpSocket::SetReceiveBuffer(int32_t bytes) {
  constexpr int32_t kLeastDatagramBuffer = 64 * 1024;
  // 512 becomes 65536, while 100000 is passed on as it is.
  return SetIntOption(SO_RCVBUF, bytes > kLeastDatagramBuffer ? bytes : kLeastDatagramBuffer);
}
bool UdpSocket::SetSendBuffer(int32_t bytes) { return SetIntOption(SO_SNDBUF, bytes); }
bool UdpSocket::SetBroadcast(bool on) { return SetIntOption(SO_BROADCAST, on ? 1 : 0); }

// Binds to all local IPv4 addresses; port 0 lets the system choose a free port.
bool UdpSocket::Bind(uint16_t port) {
  if (!IsValid()) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  return bind(Raw(handle_), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ||
         Fail();
}

bool UdpSocket::SendTo(std::string_view address, uint16_t port, std::string_view bytes) {
  if (!IsValid()) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Takes dotted IPv4 text only, with no name lookup. The copy gives inet_pton the terminator a
  // string_view may lack. A malformed address returns false and leaves the last error alone.
  if (inet_pton(AF_INET, std::string(address).c_str(), &addr.sin_addr) != 1) return false;
  const int sent = sendto(Raw(handle_), bytes.data(), static_cast<int>(bytes.size()), 0,
                          reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
  if (sent < 0) return Fail();
  return static_cast<std::size_t>(sent) == bytes.size();
}

ReceiveStatus UdpSocket::Receive(std::size_t capacity, Datagram &out) {
  if (!IsValid()) return ReceiveStatus::Failed;
  // Keeps data() pointing at real storage for a capacity of 0; recvfrom is still told 0 bytes.
  std::vector<char> buffer(capacity > 0 ? capacity : 1);
  sockaddr_in from{};
  int fromLen = sizeof from;
  const int got = recvfrom(Raw(handle_), buffer.data(), static_cast<int>(capacity), 0,
                           reinterpret_cast<sockaddr *>(&from), &fromLen);
  if (got < 0) {
    const int code = WSAGetLastError();
    // Winsock drops the rest of an over-long datagram and says so.
    if (code == WSAEMSGSIZE) {
      SetLastSocketError(MessageTooLongError());
      return ReceiveStatus::Truncated;
    }
    // Both codes count as a time-out and are stored as one, so callers compare with a single
    // value.
    if (code == WSAETIMEDOUT || code == WSAEWOULDBLOCK) {
      SetLastSocketError(TimedOutError());
      return ReceiveStatus::TimedOut;
    }
    SetLastSocketError(code);
    return ReceiveStatus::Failed;
  }
  char text[INET_ADDRSTRLEN] = {};
  if (from.sin_family != AF_INET || !inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) {
    return ReceiveStatus::Failed;
  }
  // out is filled only from here on, so the other results leave it unchanged. An empty datagram is
  // Ok with no bytes, not a close as it would be on TCP.
  out.address = text;
  out.port = ntohs(from.sin_port);
  out.bytes.assign(buffer.data(), static_cast<std::size_t>(got));
  return ReceiveStatus::Ok;
}

ReceiveStatus UdpSocket::WaitReadable(int32_t milliseconds) {
  if (!IsValid()) return ReceiveStatus::Failed;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Raw(handle_), &set);
  // A negative time checks once without waiting. 1500 ms becomes 1 s and 500000 microseconds
  // below.
  const int32_t ms = milliseconds < 0 ? 0 : milliseconds;
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  const int ready = select(0, &set, nullptr, nullptr, &tv);
  if (ready < 0) {
    Fail();
    return ReceiveStatus::Failed;
  }
  // A time-out stores no code here, unlike in Receive.
  return ready == 0 ? ReceiveStatus::TimedOut : ReceiveStatus::Ok;
}

}  // namespace vantrel::platform
