#include "links/discovery_reply.h"

#include "links/tcp_client.h"
#include "protocol/codec.h"

namespace vantrel {

namespace {

// White space as the C library's scanning functions see it, so a stray
// lone CR or LF separates tokens too.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next token at or after pos; empty when the text has none left.
std::string_view NextToken(std::string_view text, std::size_t &pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  std::size_t start = pos;
  while (pos < text.size() && !IsSpace(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

}  // namespace

std::string RemoveCrLfPairs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<uint16_t> ParseDiscoveryReply(std::string_view text) {
  std::size_t pos = 0;
  if (NextToken(text, pos) != "UDP") return std::nullopt;
  // A third token, a name, may follow; nothing uses it.
  int32_t port = ReadDecimal(NextToken(text, pos), -1);
  if (port < 0 || port > 65535) return kDefaultScalePort;
  return static_cast<uint16_t>(port);
}

std::optional<std::string> DiscoveryEntry(std::string_view senderAddress, uint16_t senderPort,
                                          uint16_t queryPort, std::string_view datagram) {
  if (senderPort != queryPort) return std::nullopt;
  // The reply is a text: a NUL byte ends it.
  datagram = datagram.substr(0, datagram.find('\0'));
  std::string text = RemoveCrLfPairs(datagram);
  if (text.empty()) return std::nullopt;
  std::optional<uint16_t> port = ParseDiscoveryReply(text);
  if (!port) return std::nullopt;
  std::string entry(senderAddress);
  entry.push_back(':');
  WritePort(entry, *port);
  return entry;
}

}  // namespace vantrel
