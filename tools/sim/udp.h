// Discovery answers: each query datagram gets one reply per scale, sent
// from the discovery port. Meant for private network namespaces only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "platform/server_socket.h"
#include "scale.h"
#include "stop_signal.h"

namespace vantrel::sim {

struct DiscoveryEntry {
  uint16_t tcpPort = 0;
  std::string name;
};

class UdpResponder {
 public:
  UdpResponder(Logger &log, const StopSignal &stop) : log_(log), stop_(stop) {}
  ~UdpResponder();
  UdpResponder(const UdpResponder &) = delete;
  UdpResponder &operator=(const UdpResponder &) = delete;

  // Returns an error text, empty on success. With answerFrom (an IPv4
  // address) the port is shared and replies leave from that address.
  std::string Open(const std::string &host, uint16_t port, const std::string &answerFrom = {});
  std::string Address() const;
  void Start(std::vector<DiscoveryEntry> entries);
  void Join();

 private:
  void Loop();

  Logger &log_;
  const StopSignal &stop_;

  platform::Socket socket_;
  std::optional<uint32_t> answerFrom_;
  std::vector<DiscoveryEntry> entries_;
  std::thread thread_;
};

// "UDP", TAB, port, TAB, name, TAB, CR LF.
std::string DiscoveryReply(const DiscoveryEntry &entry);
// A query is "UDP" TAB with its CR LF; a missing TAB or CR LF is forgiven.
bool IsDiscoveryQuery(std::string_view datagram);

}  // namespace vantrel::sim
