// Numeric socket addresses for the simulator's listening sockets.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel::sim {

// A socket of type (SOCK_STREAM or SOCK_DGRAM) bound to host:port, host
// being a numeric IPv4 or IPv6 address. Returns -1 and sets error on failure.
// shared: let other sockets bind the same address and port (UDP discovery of
// several simulators in one namespace).
int BoundSocket(const std::string &host, uint16_t port, int type, std::string &error,
                bool shared = false);

// "ADDR:PORT" (IPv6 as "[ADDR]:PORT") of the socket's local end.
std::string LocalAddress(int fd);
uint16_t LocalPort(int fd);

}  // namespace vantrel::sim
