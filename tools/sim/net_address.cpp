/*
 * Turns a numeric address and port into a bound socket and reads back where a socket ended up.
 * BoundSocket neither listens nor connects, and the caller owns the descriptor it returns. With
 * port 0 the kernel picks the port, which LocalAddress and LocalPort then find out from the
 * socket.
 */
#include "net_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::sim {

int BoundSocket(const std::string &host, uint16_t port, int type, std::string &error, bool shared) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = type;
  // AI_NUMERICHOST rules out name lookups, so a host name fails at once.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
  addrinfo *found = nullptr;
  std::string service = std::to_string(port);
  if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
    error = "bad address " + host + ": " + gai_strerror(rc);
    return -1;
  }
  int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  int one = 1;
  // For TCP this allows a restart while old connections linger in TIME_WAIT. For UDP it would let
  // another socket share the port, hence only on request.
  if (fd >= 0 && (type == SOCK_STREAM || shared)) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || bind(fd, found->ai_addr, found->ai_addrlen) != 0) {
    // Built before close, which may overwrite errno.
    error = "cannot bind " + host + ":" + service + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

std::string LocalAddress(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(v6->sin6_port));
  }
  auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
  inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(v4->sin_port));
}

uint16_t LocalPort(int fd) {
  std::string address = LocalAddress(fd);
  // The last colon works for both forms: "[::1]:8080" gives 8080. An empty text, from a failed
  // getsockname, gives 0.
  std::size_t colon = address.rfind(':');
  return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::stoi(address.substr(colon + 1)));
}

}  // namespace vantrel::sim
