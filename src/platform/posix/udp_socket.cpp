/*
 * UDP over IPv4, with each datagram's peer given as dotted text and a port. Create makes the
 * socket, Bind gives it a local port, and SendTo and Receive move whole datagrams. Failed system
 * calls leave their code in the last error shared with the TCP sockets, whereas calls on an
 * invalid socket fail without setting one.
 */
#include "platform/udp_socket.h"

#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace vantrel::platform {

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

// Failures leave their code where KQ_GetLastError finds it, as the TCP
// sockets do.
bool Fail() {
  SetLastSocketError(errno);
  return false;
}

}  // namespace

UdpSocket &UdpSocket::operator=(UdpSocket &&other) noexcept {
  // A self-assignment would otherwise close the handle and then keep the invalid value.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

UdpSocket UdpSocket::Create() {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) Fail();
  return UdpSocket(fd < 0 ? kInvalid : fd);
}

void UdpSocket::Close() {
  // Closing twice is allowed, as the handle is invalid after the first time.
  if (handle_ == kInvalid) return;
  ::close(Fd(handle_));
  handle_ = kInvalid;
}

bool UdpSocket::SetIntOption(int name, int value) {
  if (!IsValid()) return false;
  // Fail runs only when setsockopt has failed; it stores errno and supplies the false.
  return ::setsockopt(Fd(handle_), SOL_SOCKET, name, &value, sizeof value) == 0 || Fail();
}

bool UdpSocket::SetTimeout(int name, int32_t milliseconds) {
  if (!IsValid()) return false;
  timeval tv{};
  // Zero and negative values leave tv at zero, which the kernel takes as no limit. 2500 ms becomes
  // 2 s and 500000 microseconds.
  if (milliseconds > 0) {
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
  }
  return ::setsockopt(Fd(handle_), SOL_SOCKET, name, &tv, sizeof tv) == 0 || Fail();
}

bool UdpSocket::SetReceiveTimeout(int32_t milliseconds) {
  return SetTimeout(SO_RCVTIMEO, milliseconds);
}
bool UdpSocket::SetSendTimeout(int32_t milliseconds) {
  return SetTimeout(SO_SNDTIMEO, milliseconds);
}
// Linux charges each datagram's kernel bookkeeping (about a kilobyte for a
// short one) against the receive buffer, where the figure elsewhere means
// payload bytes: 512 bytes would hold barely two answers, and a burst of
// discovery answers would be dropped unseen. The buffer gets at least room
// for a few dozen of them.
bool UdpSocket::SetReceiveBuffer(int32_t bytes) {
  constexpr int32_t kLeastDatagramBuffer = 64 * 1024;
  // A request for 512 bytes becomes 65536, while one for 100000 is passed on as it is.
  return SetIntOption(SO_RCVBUF, bytes > kLeastDatagramBuffer ? bytes : kLeastDatagramBuffer);
}
bool UdpSocket::SetSendBuffer(int32_t bytes) { return SetIntOption(SO_SNDBUF, bytes); }
bool UdpSocket::SetBroadcast(bool on) { return SetIntOption(SO_BROADCAST, on ? 1 : 0); }

bool UdpSocket::Bind(uint16_t port) {
  if (!IsValid()) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Receives on all local IPv4 addresses; port 0 lets the system choose a free one.
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  return ::bind(Fd(handle_), reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ||
         Fail();
}

bool UdpSocket::SendTo(std::string_view address, uint16_t port, std::string_view bytes) {
  if (!IsValid()) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Only dotted IPv4 text is accepted; a host name returns false without setting an error code.
  if (::inet_pton(AF_INET, std::string(address).c_str(), &addr.sin_addr) != 1) return false;
  ssize_t sent;
  do {
    sent = ::sendto(Fd(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                    reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return Fail();
  return static_cast<std::size_t>(sent) == bytes.size();
}

// Fills out only when the result is Ok. An over-long datagram is already taken from the queue when
// Truncated is returned, so it cannot be read again with more room.
ReceiveStatus UdpSocket::Receive(std::size_t capacity, Datagram &out) {
  if (!IsValid()) return ReceiveStatus::Failed;
  std::vector<char> buffer(capacity);
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  ssize_t got;
  do {
    // MSG_TRUNC makes the result the datagram's real length, which is how
    // an over-long datagram shows here.
    got = ::recvfrom(Fd(handle_), buffer.data(), buffer.size(), MSG_TRUNC,
                     reinterpret_cast<sockaddr *>(&from), &fromLen);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // An expired receive time-out shows as would-block; it is stored under the time-out code, as
    // the TCP sockets do.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      SetLastSocketError(TimedOutError());
      return ReceiveStatus::TimedOut;
    }
    Fail();
    return ReceiveStatus::Failed;
  }
  // With a capacity of 512, a datagram of 700 bytes gives got = 700 although only 512 were copied,
  // so the length must be checked before the buffer is used.
  if (static_cast<std::size_t>(got) > capacity) {
    SetLastSocketError(MessageTooLongError());
    return ReceiveStatus::Truncated;
  }
  char text[INET_ADDRSTRLEN] = {};
  if (from.sin_family != AF_INET || !::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) {
    return ReceiveStatus::Failed;
  }
  out.address = text;
  out.port = ntohs(from.sin_port);
  out.bytes.assign(buffer.data(), static_cast<std::size_t>(got));
  return ReceiveStatus::Ok;
}

ReceiveStatus UdpSocket::WaitReadable(int32_t milliseconds) {
  if (!IsValid()) return ReceiveStatus::Failed;
  pollfd p{Fd(handle_), POLLIN, 0};
  // A negative time checks once and returns, where poll itself would wait without end.
  int ready = ::poll(&p, 1, milliseconds < 0 ? 0 : milliseconds);
  if (ready < 0) {
    // A signal ends the wait early as a time-out, so a caller that needs the full time must
    // measure it.
    if (errno == EINTR) return ReceiveStatus::TimedOut;
    Fail();
    return ReceiveStatus::Failed;
  }
  if (ready == 0) return ReceiveStatus::TimedOut;
  // poll also returns for an error without data; that counts as a failure.
  return (p.revents & POLLIN) ? ReceiveStatus::Ok : ReceiveStatus::Failed;
}

}  // namespace vantrel::platform
