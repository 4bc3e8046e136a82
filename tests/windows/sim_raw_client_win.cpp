// The bare TCP client of the simulator tests, over Winsock.
#include "sim_raw_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace vantrel::test {
namespace {

SOCKET Raw(int fd) { return static_cast<SOCKET>(fd); }

}  // namespace

RawClient::RawClient(uint16_t port, int receiveBuffer) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return;
  // Set before connect, because TCP agrees on its window scale in the handshake. Zero or less
  // keeps the system's own size.
  if (receiveBuffer > 0) {
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&receiveBuffer),
               sizeof receiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    closesocket(s);
    return;
  }
  BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
  // Assigned only once connected: the early returns above leave fd_ as it was, and the destructor
  // closes only a value of 0 or more.
  fd_ = static_cast<int>(s);
}

RawClient::~RawClient() {
  if (fd_ >= 0) closesocket(Raw(fd_));
}

bool RawClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = send(Raw(fd_), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Appends at most one recv to buffer_ and returns its size. -1 means nothing came in time or
// select failed, 0 that the peer closed or recv failed; reads_ counts only reads that brought
// bytes.
long RawClient::ReadSome(int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(Raw(fd_), &set);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  if (select(0, &set, nullptr, nullptr, &tv) <= 0) return -1;
  char chunk[65536];
  const int n = recv(Raw(fd_), chunk, sizeof chunk, 0);
  if (n <= 0) return 0;
  buffer_.append(chunk, static_cast<std::size_t>(n));
  ++reads_;
  return n;
}

}  // namespace vantrel::test
