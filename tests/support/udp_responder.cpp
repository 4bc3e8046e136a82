/*
 * Answers UDP queries with scripted datagrams from a background thread. The constructor binds the
 * query socket and one socket per scale before the thread starts; Run then records each datagram
 * and passes its sender to Answer, which sends the replies. The destructor wakes poll through a
 * pipe, joins the thread and only then closes the descriptors.
 */
#include "udp_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vantrel::test {

namespace {

int BoundSocket(const std::string &address, uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    throw std::runtime_error("bind " + address + ":" + std::to_string(port));
  }
  return fd;
}

}  // namespace

UdpResponder::UdpResponder(std::vector<StandInScale> scales, uint16_t queryPort)
    : scales_(std::move(scales)) {
  queryFd_ = BoundSocket("0.0.0.0", queryPort);
  // Answer relies on scaleFds_[i] belonging to scales_[i].
  for (const auto &s : scales_) scaleFds_.push_back(BoundSocket(s.address, s.fromPort));
  if (pipe(stopPipe_) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { Run(); });
}

UdpResponder::~UdpResponder() {
  // The value does not matter; the pipe only has to become readable. An Answer in progress still
  // finishes, pauses included, before the join returns.
  char c = 0;
  (void)!write(stopPipe_[1], &c, 1);
  thread_.join();
  for (int fd : scaleFds_) close(fd);
  close(queryFd_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

std::vector<std::string> UdpResponder::Queries() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can read it while Run goes on appending.
  return queries_;
}

void UdpResponder::Run() {
  bool first = true;
  for (;;) {
    pollfd fds[2] = {{queryFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // The stop pipe is looked at before the query socket, so a query waiting at shutdown is left
    // unanswered.
    if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) return;
    char buf[2048];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(queryFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (n < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.emplace_back(buf, static_cast<std::size_t>(n));
    }
    char addr[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, addr, sizeof addr);
    Answer(addr, ntohs(from.sin_port), first);
    first = false;
  }
}

void UdpResponder::Answer(const std::string &toAddress, uint16_t toPort, bool first) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(toPort);
  inet_pton(AF_INET, toAddress.c_str(), &to.sin_addr);
  for (std::size_t i = 0; i < scales_.size(); ++i) {
    if (!first && !scales_[i].answerEveryQuery) continue;
    // Scales are served one after another, so pauses add up: replies with 100 and 50 ms leave
    // about 100 and 150 ms after the query, and the next scale's pauses start from there.
    for (const auto &r : scales_[i].replies) {
      // A planned pause of the peer, not a wait for a condition.
      if (r.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
      sendto(scaleFds_[i], r.bytes.data(), r.bytes.size(), 0, reinterpret_cast<sockaddr *>(&to),
             sizeof to);
    }
  }
}

}  // namespace vantrel::test
