#include "udp.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string UdpResponder::Open(const std::string &host, uint16_t port,
                               const std::string &answerFrom) {
  if (!answerFrom.empty()) {
    if (inet_pton(AF_INET, answerFrom.c_str(), &answerFrom_) != 1) {
      return "bad address " + answerFrom;
    }
    answerFromSet_ = true;
  }
  std::string error;
  fd_ = BoundSocket(host, port, SOCK_DGRAM, error, answerFromSet_);
  return error;
}

void UdpResponder::Reply(const std::string &reply, const sockaddr_storage &to, socklen_t toSize) {
  iovec data{const_cast<char *>(reply.data()), reply.size()};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_storage *>(&to);
  message.msg_namelen = toSize;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  // The source address of the reply is chosen per datagram, so the socket
  // itself can stay on the wildcard address where broadcasts arrive.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  if (answerFromSet_) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst = answerFrom_;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
  }
  sendmsg(fd_, &message, 0);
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
      Reply(reply, from, fromSize);
    }
  }
}

}  // namespace vantrel::sim
