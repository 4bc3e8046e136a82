#include "platform/udp_socket.h"

#include "platform/socket_calls.h"

namespace vantrel::platform {

namespace os {

ReceiveStatus ReceiveDatagram(SocketHandle handle, char *buffer, std::size_t capacity,
                              sockaddr_in &from, std::size_t &length) {
  int fromLen = sizeof from;
  const int got = recvfrom(Native(handle), buffer, static_cast<int>(capacity), 0,
                           reinterpret_cast<sockaddr *>(&from), &fromLen);
  if (got >= 0) {
    length = static_cast<std::size_t>(got);
    return ReceiveStatus::Ok;
  }
  const int code = WSAGetLastError();
  // Winsock drops the rest of an over-long datagram and says so.
  if (code == WSAEMSGSIZE) return ReceiveStatus::Truncated;
  if (code == WSAETIMEDOUT || code == WSAEWOULDBLOCK) return ReceiveStatus::TimedOut;
  return ReceiveStatus::Failed;
}

long long SendDatagram(SocketHandle handle, std::string_view bytes, const sockaddr_in &to) {
  return sendto(Native(handle), bytes.data(), static_cast<int>(bytes.size()), 0,
                reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

}  // namespace os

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
  closesocket(Native(handle_));
  handle_ = kInvalid;
}

ReceiveStatus UdpSocket::WaitReadable(int32_t milliseconds) {
  if (!IsValid()) return ReceiveStatus::Failed;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Native(handle_), &set);
  const int32_t ms = milliseconds < 0 ? 0 : milliseconds;
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  const int ready = select(0, &set, nullptr, nullptr, &tv);
  if (ready < 0) {
    Fail();
    return ReceiveStatus::Failed;
  }
  return ready == 0 ? ReceiveStatus::TimedOut : ReceiveStatus::Ok;
}

}  // namespace vantrel::platform
