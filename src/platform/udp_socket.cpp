// What the datagram socket does the same on every platform; creating,
// closing, sending, one receive and the wait are each system's own.
#include "platform/udp_socket.h"

#include <string>
#include <vector>

#include "platform/socket_calls.h"

namespace vantrel::platform {

UdpSocket &UdpSocket::operator=(UdpSocket &&other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

// Failures leave their code where KQ_GetLastError finds it, as the TCP
// sockets do.
bool UdpSocket::SetIntOption(int name, int value) {
  if (!IsValid()) return false;
  return setsockopt(Native(handle_), SOL_SOCKET, name, reinterpret_cast<const char *>(&value),
                    sizeof value) == 0 ||
         Fail();
}

bool UdpSocket::SetTimeout(int name, int32_t milliseconds) {
  if (!IsValid()) return false;
  return os::SetTimeoutOption(handle_, name, milliseconds > 0 ? milliseconds : 0) || Fail();
}

bool UdpSocket::SetReceiveTimeout(int32_t milliseconds) {
  return SetTimeout(SO_RCVTIMEO, milliseconds);
}
bool UdpSocket::SetSendTimeout(int32_t milliseconds) {
  return SetTimeout(SO_SNDTIMEO, milliseconds);
}
// Linux charges each datagram's kernel bookkeeping (about a kilobyte for a
// short one) against the receive buffer, where Winsock counts payload
// bytes; Wine passes the figure on to Linux. 512 bytes would then hold
// barely two answers, and a burst of discovery answers would be dropped
// unseen. The buffer gets at least room for a few dozen of them, which
// costs nothing where the figure means payload.
bool UdpSocket::SetReceiveBuffer(int32_t bytes) {
  constexpr int32_t kLeastDatagramBuffer = 64 * 1024;
  return SetIntOption(SO_RCVBUF, bytes > kLeastDatagramBuffer ? bytes : kLeastDatagramBuffer);
}
bool UdpSocket::SetSendBuffer(int32_t bytes) { return SetIntOption(SO_SNDBUF, bytes); }
bool UdpSocket::SetBroadcast(bool on) { return SetIntOption(SO_BROADCAST, on ? 1 : 0); }

bool UdpSocket::Bind(uint16_t port) {
  if (!IsValid()) return false;
  sockaddr_in addr = ToSockaddr({INADDR_ANY, port});
  return bind(Native(handle_), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ||
         Fail();
}

bool UdpSocket::SendTo(std::string_view address, uint16_t port, std::string_view bytes) {
  if (!IsValid()) return false;
  sockaddr_in to = ToSockaddr({0, port});
  if (inet_pton(AF_INET, std::string(address).c_str(), &to.sin_addr) != 1) return false;
  const long long sent = os::SendDatagram(handle_, bytes, to);
  if (sent < 0) return Fail();
  return static_cast<unsigned long long>(sent) == bytes.size();
}

ReceiveStatus UdpSocket::Receive(std::size_t capacity, Datagram &out) {
  if (!IsValid()) return ReceiveStatus::Failed;
  std::vector<char> buffer(capacity > 0 ? capacity : 1);
  sockaddr_in from{};
  std::size_t got = 0;
  const ReceiveStatus status = os::ReceiveDatagram(handle_, buffer.data(), capacity, from, got);
  if (status == ReceiveStatus::TimedOut) SetLastSocketError(TimedOutError());
  if (status == ReceiveStatus::Truncated) SetLastSocketError(MessageTooLongError());
  if (status == ReceiveStatus::Failed) Fail();
  if (status != ReceiveStatus::Ok) return status;
  char text[INET_ADDRSTRLEN] = {};
  if (from.sin_family != AF_INET || !inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) {
    return ReceiveStatus::Failed;
  }
  out.address = text;
  out.port = ntohs(from.sin_port);
  out.bytes.assign(buffer.data(), got);
  return ReceiveStatus::Ok;
}

}  // namespace vantrel::platform
