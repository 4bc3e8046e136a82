/*
 * Turns an address text into an endpoint and back. Parsing ends by formatting its own result, so
 * the name shows the port really used.
 */
#include "links/address_text.h"

#include <cstdint>
#include <vector>

#include "links/tcp_client.h"
#include "protocol/codec.h"

namespace vantrel {

bool ParseAddressText(std::string_view address, ConnectTarget &out) {
  std::vector<std::string_view> fields = SplitFields(address, ':');
  if (fields.empty()) return false;
  uint16_t port = kDefaultScalePort;
  if (fields.size() > 1 && !ReadPort(fields[1], port)) port = kDefaultScalePort;
  out.endpoint.address = platform::ParseDottedAddress(std::string(fields[0]));
  out.endpoint.port = port;
  out.name = EndpointText(out.endpoint);
  return true;
}

std::string EndpointText(platform::Endpoint endpoint) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    WriteUnsigned(text, (endpoint.address >> shift) & 0xFFu);
    if (shift > 0) text.push_back('.');
  }
  text.push_back(':');
  WritePort(text, endpoint.port);
  return text;
}

}  // namespace vantrel
