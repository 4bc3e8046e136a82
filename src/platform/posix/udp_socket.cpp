#include "platform/udp_socket.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/socket_calls.h"

namespace vantrel::platform {

namespace os {

ReceiveStatus ReceiveDatagram(SocketHandle handle, char *buffer, std::size_t capacity,
                              sockaddr_in &from, std::size_t &length) {
  socklen_t fromLen = sizeof from;
  ssize_t got;
  do {
    // MSG_TRUNC makes the result the datagram's real length, which is how
    // an over-long datagram shows here.
    got = ::recvfrom(Native(handle), buffer, capacity, MSG_TRUNC,
                     reinterpret_cast<sockaddr *>(&from), &fromLen);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveStatus::TimedOut
                                                   : ReceiveStatus::Failed;
  }
  if (static_cast<std::size_t>(got) > capacity) return ReceiveStatus::Truncated;
  length = static_cast<std::size_t>(got);
  return ReceiveStatus::Ok;
}

long long SendDatagram(SocketHandle handle, std::string_view bytes, const sockaddr_in &to) {
  ssize_t sent;
  do {
    sent = ::sendto(Native(handle), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&to), sizeof to);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

}  // namespace os

UdpSocket UdpSocket::Create() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) Fail();
  return UdpSocket(fd < 0 ? kInvalid : fd);
}

void UdpSocket::Close() {
  if (handle_ == kInvalid) return;
  ::close(Native(handle_));
  handle_ = kInvalid;
}

ReceiveStatus UdpSocket::WaitReadable(int32_t milliseconds) {
  if (!IsValid()) return ReceiveStatus::Failed;
  pollfd p{Native(handle_), POLLIN, 0};
  int ready = ::poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
  if (ready < 0) {
    if (errno == EINTR) return ReceiveStatus::TimedOut;
    Fail();
    return ReceiveStatus::Failed;
  }
  if (ready == 0) return ReceiveStatus::TimedOut;
  return (p.revents & POLLIN) ? ReceiveStatus::Ok : ReceiveStatus::Failed;
}

}  // namespace vantrel::platform
