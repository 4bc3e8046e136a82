// Arbitrary datagrams as discovery replies: any entry that comes out must be
// "address:port" with a port in range, and nothing may crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "links/discovery_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace vantrel;
  std::string_view datagram(reinterpret_cast<const char *>(data), size);
  auto entry = DiscoveryEntry("10.1.2.3", 33583, 33583, datagram);
  if (entry) {
    if (!entry->starts_with("10.1.2.3:")) __builtin_trap();
    std::string port = entry->substr(9);
    if (port.empty() || port.size() > 5 || std::stol(port) > 65535) __builtin_trap();
  }
  return 0;
}
