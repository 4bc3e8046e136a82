/*
 * Keeps one blocking IPv4 connection to a port on this machine and moves raw bytes over it. A
 * failed socket or connect leaves fd_ at -1, which Connected reports. Received bytes collect in
 * buffer_, from which the line-reading methods cut what they need.
 */
#include "sim_raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::test {

RawClient::RawClient(uint16_t port, int receiveBuffer) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before the connect because TCP agrees its window scale in the handshake.
  if (fd_ >= 0 && receiveBuffer > 0)
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
  // Small sends leave as they are, so a test can cut an exchange anywhere.
  int one = 1;
  if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawClient::~RawClient() {
  if (fd_ >= 0) close(fd_);
}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of ending the test
    // process with SIGPIPE.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long RawClient::ReadSome(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return -1;
  char chunk[65536];
  ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
  // An error such as a reset counts as end of stream too.
  if (n <= 0) return 0;
  auto size = static_cast<std::size_t>(n);
  buffer_.append(chunk, size);
  ++reads_;
  return n;
}

}  // namespace vantrel::test
