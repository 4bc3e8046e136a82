// What the simulator announces on its standard output, read the same way
// whether the output comes from its pipe (sim_process.cpp) or through the
// broker of the tests under Wine.
#include <string_view>

#include "sim_process.h"

namespace vantrel::test {
namespace {

constexpr std::string_view kListening = "listening on ";
constexpr std::string_view kUdpListening = "udp listening on ";

uint16_t PortOf(const std::string &address) {
  return static_cast<uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

}  // namespace

uint16_t SimProcess::Port(std::size_t i) const { return PortOf(addresses_.at(i)); }

bool SimProcess::TakeLine(std::string &line) {
  std::size_t lf = pending_.find('\n');
  if (lf == std::string::npos) return false;
  line = pending_.substr(0, lf);
  pending_.erase(0, lf + 1);
  return true;
}

bool SimProcess::Announced(const std::string &line) {
  if (line == "ready") return true;
  if (line.starts_with(kUdpListening)) {
    udpPort_ = PortOf(line);
    udpAddress_ = line.substr(kUdpListening.size());
  } else if (line.starts_with(kListening)) addresses_.push_back(line.substr(kListening.size()));
  return false;
}

}  // namespace vantrel::test
