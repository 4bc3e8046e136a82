// Reading discovery replies. Pure functions: a reply is outside input from
// any host on the segment, so every rule is applied here and tested without
// a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr uint16_t kScaleDiscoveryPort = 33583;
// A reply longer than this ends the collection.
inline constexpr std::size_t kDiscoveryReplyCapacity = 128;
// The query: "UDP" TAB CR LF, one datagram.
inline constexpr std::string_view kDiscoveryQuery = "UDP\t\r\n";

// The text with every CR LF pair removed; a lone CR or LF stays.
std::string RemoveCrLfPairs(std::string_view text);

// The scale's TCP port from a reply text (CR LF pairs already removed), or
// nothing when its first token is not exactly "UDP". A missing, non-numeric
// or out-of-range port gives the default scale port.
std::optional<uint16_t> ParseDiscoveryReply(std::string_view text);

// The whole rule for one received datagram: it must come from the query
// port and hold a reply after CR LF removal. Gives "address:port".
std::optional<std::string> DiscoveryEntry(std::string_view senderAddress, uint16_t senderPort,
                                          uint16_t queryPort, std::string_view datagram);

}  // namespace vantrel
