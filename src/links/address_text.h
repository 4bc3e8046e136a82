// Address texts of the connection functions: "dotted-address[:port]".
#pragma once

#include <string>
#include <string_view>

#include "platform/socket.h"

namespace vantrel {

struct ConnectTarget {
  platform::Endpoint endpoint;
  std::string name;  // dotted address ":" port, as the target name shows it
};

// Splits the text on ":"; the port is 33581 unless a second field reads as a
// number up to 65535. No host name lookup: a first field that is not a
// dotted address becomes 255.255.255.255. False for an empty text.
bool ParseAddressText(std::string_view address, ConnectTarget &out);

std::string EndpointText(platform::Endpoint endpoint);

}  // namespace vantrel
