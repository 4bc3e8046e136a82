#include "udp.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net_address.h"
#include "protocol/codec.h"

namespace vantrel::sim {

std::string DiscoveryReply(const DiscoveryEntry &entry) {
  LineBuilder line("UDP");
  line.Signed(entry.tcpPort).Field(entry.name);
  return line.Take() + "\r\n";
}

bool IsDiscoveryQuery(std::string_view datagram) {
  while (datagram.ends_with("\r\n")) datagram.remove_suffix(2);
  return datagram == "UDP\t" || datagram == "UDP";
}

UdpResponder::~UdpResponder() {
  Join();
  if (fd_ >= 0) close(fd_);
}

std::string UdpResponder::Open(const std::string &host, uint16_t port) {
  std::string error;
  fd_ = BoundSocket(host, port, SOCK_DGRAM, error);
  return error;
}

std::string UdpResponder::Address() const { return LocalAddress(fd_); }

void UdpResponder::Start(std::vector<DiscoveryEntry> entries) {
  entries_ = std::move(entries);
  thread_ = std::thread([this] { Loop(); });
}

void UdpResponder::Join() {
  if (thread_.joinable()) thread_.join();
}

void UdpResponder::Loop() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
  char buffer[512];
  while (true) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
    if (n < 0) continue;
    std::string_view datagram(buffer, static_cast<std::size_t>(n));
    log_.Received("udp", datagram);
    if (!IsDiscoveryQuery(datagram)) continue;
    for (const DiscoveryEntry &entry : entries_) {
      std::string reply = DiscoveryReply(entry);
      log_.Sent("udp", reply);
      sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromSize);
    }
  }
}

}  // namespace vantrel::sim
