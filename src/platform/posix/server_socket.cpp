#include "platform/server_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vantrel::platform {

// ReceiveDatagram lets the kernel write the sender's address straight into DatagramPeer::bytes, so
// the array must have room for an address of whichever family and be aligned for it.
static_assert(sizeof(sockaddr_storage) <= sizeof(DatagramPeer::bytes));
static_assert(alignof(sockaddr_storage) <= alignof(DatagramPeer));

namespace {

int Fd(SocketHandle handle) { return static_cast<int>(handle); }

}  // namespace

// Holds both ends of a pipe. Nothing here reads the byte that Raise writes, so the signal stays
// raised and later waits on it return at once.
WakeSignal::WakeSignal() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create the stop pipe");
  read_ = fds[0];
  write_ = fds[1];
}

WakeSignal::~WakeSignal() {
  close(Fd(read_));
  close(Fd(write_));
}

void WakeSignal::Raise() {
  char byte = 1;
  // The pipe only has to become readable; a second raise may find it full.
  [[maybe_unused]] ssize_t n = write(Fd(write_), &byte, 1);
}

// True once raised. A time-out gives false, and so does a signal handler that interrupts the poll,
// so false may come before ms has passed.
bool WakeSignal::WaitFor(int32_t ms) const {
  pollfd p{Fd(read_), POLLIN, 0};
  return poll(&p, 1, ms) > 0;
}

// Works out the time left again on each pass, so an interrupted wait still ends at due. A due time
// already past returns false without looking at the pipe.
bool WakeSignal::WaitUntil(std::chrono::steady_clock::time_point due) const {
  pollfd p{Fd(read_), POLLIN, 0};
  for (;;) {
    auto left = due - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    // ppoll takes seconds and nanoseconds apart: 1.5 s left is 1500000000 ns, split into 1 and
    // 500000000.
    timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    int ready = ppoll(&p, 1, &timeout, nullptr);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// The host must be a numeric address, IPv4 or IPv6; AI_NUMERICHOST keeps getaddrinfo from asking a
// name server. On failure the result is an empty Socket and error holds the text.
Socket BindNumeric(const std::string &host, uint16_t port, SocketType type, std::string &error,
                   bool shared) {
  const int sockType = type == SocketType::Stream ? SOCK_STREAM : SOCK_DGRAM;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = sockType;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo *found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = "bad address " + host + ": " + gai_strerror(rc);
    return Socket();
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int one = 1;
  // A stream listener can then bind again while old connections of the port linger in TIME_WAIT.
  // For datagrams the same option lets several sockets hold one port, so it is set only when
  // sharing was asked for.
  if (fd >= 0 && (type == SocketType::Stream || shared)) {
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
    // The text is built before close, which could change errno.
    error = "cannot bind " + host + ":" + service + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd < 0 ? Socket() : Socket(fd);
}

bool StartListening(Socket &socket, std::string &error) {
  if (listen(Fd(socket.Handle()), SOMAXCONN) == 0) return true;
  error = std::string("cannot listen: ") + std::strerror(errno);
  return false;
}

// Running out of descriptors is told apart because the connection then stays in the queue and the
// listener stays readable: a caller that simply polled again would spin.
Socket AcceptPending(const Socket &listener, bool &outOfDescriptors) {
  int fd = accept4(Fd(listener.Handle()), nullptr, nullptr, SOCK_CLOEXEC);
  outOfDescriptors = fd < 0 && (errno == EMFILE || errno == ENFILE);
  return fd < 0 ? Socket() : Socket(fd);
}

namespace {

std::string AddressText(const sockaddr_storage &address) {
  char text[INET6_ADDRSTRLEN] = {};
  // Built by appending: GCC 12 at -O3 takes the inlined insert of
  // "[" + std::string for an overlapping copy (-Wrestrict).
  std::string out;
  if (address.ss_family == AF_INET6) {
    auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    out.append("[").append(text).append("]:").append(std::to_string(ntohs(v6->sin6_port)));
    return out;
  }
  auto *v4 = reinterpret_cast<const sockaddr_in *>(&address);
  inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  out.append(text).append(":").append(std::to_string(ntohs(v4->sin_port)));
  return out;
}

}  // namespace

std::string LocalAddressText(const Socket &socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(Fd(socket.Handle()), reinterpret_cast<sockaddr *>(&address), &size) != 0)
    return {};
  return AddressText(address);
}

std::string PeerAddressText(const Socket &socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(Fd(socket.Handle()), reinterpret_cast<sockaddr *>(&address), &size) != 0)
    return {};
  return AddressText(address);
}

uint16_t LocalPort(const Socket &socket) {
  std::string address = LocalAddressText(socket);
  std::size_t colon = address.rfind(':');
  return colon == std::string::npos ? 0
                                    : static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
}

// Tries the names in order and stops at the first the kernel accepts, so the preferred one goes
// first. False leaves the algorithm as it was.
bool SetCongestionControl(Socket &socket, std::span<const char *const> names) {
  for (const char *name : names) {
    if (setsockopt(Fd(socket.Handle()), IPPROTO_TCP, TCP_CONGESTION, name,
                   static_cast<socklen_t>(std::strlen(name))) == 0) {
      return true;
    }
  }
  return false;
}

IoResult SendRecordNow(Socket &socket, std::string_view bytes) {
  for (;;) {
    ssize_t n = send(Fd(socket.Handle()), bytes.data(), bytes.size(),
                     MSG_NOSIGNAL | MSG_EOR | MSG_DONTWAIT);
    if (n >= 0) return {IoResult::Status::Done, static_cast<std::size_t>(n)};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoResult::Status::Done, 0};
    return {
        errno == EPIPE || errno == ECONNRESET ? IoResult::Status::Closed : IoResult::Status::Failed,
        0};
  }
}

bool WaitReadableUnlessWoken(const Socket &socket, const WakeSignal &wake) {
  pollfd fds[2] = {{Fd(socket.Handle()), POLLIN, 0}, {Fd(wake.Handle()), POLLIN, 0}};
  while (true) {
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // The wake signal wins when both are ready, so a steady flow of data cannot hold up a stop.
    return ready > 0 && fds[1].revents == 0;
  }
}

// On true, ready[i] belongs to sockets[i]; on false, ready is left untouched. Entries equal to
// kNoSocket keep their place and come out as not ready.
bool WaitAnyReadableUnlessWoken(std::span<const SocketHandle> sockets, const WakeSignal &wake,
                                std::vector<bool> &ready) {
  std::vector<pollfd> fds;
  fds.reserve(sockets.size() + 1);
  // poll skips a negative descriptor, which is what kNoSocket is.
  for (SocketHandle s : sockets) fds.push_back({s == kNoSocket ? -1 : Fd(s), POLLIN, 0});
  // The wake pipe goes last, so the indexes of the sockets match those of fds.
  fds.push_back({Fd(wake.Handle()), POLLIN, 0});
  while (poll(fds.data(), fds.size(), -1) < 0) {
    if (errno != EINTR) return false;
  }
  if (fds.back().revents != 0) return false;
  ready.assign(sockets.size(), false);
  for (std::size_t i = 0; i < sockets.size(); ++i) ready[i] = (fds[i].revents & POLLIN) != 0;
  return true;
}

std::optional<uint32_t> ParseIpv4(const std::string &text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

std::optional<std::size_t> ReceiveDatagram(const Socket &socket, char *data, std::size_t capacity,
                                           DatagramPeer &from) {
  socklen_t size = sizeof from.bytes;
  ssize_t n = recvfrom(Fd(socket.Handle()), data, capacity, 0,
                       reinterpret_cast<sockaddr *>(from.bytes), &size);
  if (n < 0) return std::nullopt;
  from.size = size;
  return static_cast<std::size_t>(n);
}

bool SendDatagram(const Socket &socket, std::string_view bytes, const DatagramPeer &to,
                  std::optional<uint32_t> sourceIpv4) {
  iovec data{const_cast<char *>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_name = const_cast<unsigned char *>(to.bytes);
  message.msg_namelen = to.size;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  // The source is chosen per datagram, so the socket itself can stay on the
  // wildcard address where broadcasts arrive.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  if (sourceIpv4) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst is the local address the datagram leaves from; without this control message the
    // kernel picks one.
    info.ipi_spec_dst.s_addr = htonl(*sourceIpv4);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
  }
  return sendmsg(Fd(socket.Handle()), &message, 0) >= 0;
}

}  // namespace vantrel::platform
