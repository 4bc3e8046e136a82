// Numeric socket addresses for the simulator's listening sockets.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::sim {

// A socket of type (SOCK_STREAM or SOCK_DGRAM) bound to host:port, host
// being a numeric IPv4 or IPv6 address. Returns -1 and sets error on failure.
int BoundSocket(const std::string &host, uint16_t port, int type, std::string &error);

// "ADDR:PORT" (IPv6 as "[ADDR]:PORT") of the socket's local end.
std::string LocalAddress(int fd);
uint16_t LocalPort(int fd);

}  // namespace vantrel::sim
