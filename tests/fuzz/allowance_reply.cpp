// Feeds arbitrary bytes as a scale's answers to flow-control requests: to
// the reply parser alone, and to a flow-controlled link over a socket pair
// whose scale side has sent them and hung up. Nothing may crash, a parsed
// allowance stays within what eight digits can say, and the link either
// sends the line or fails without hanging.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "links/allowance_reply.h"
#include "links/flow_trace.h"
#include "links/tcp_client.h"

namespace {

using namespace vantrel;

void Parser(std::string_view input) {
  AllowanceReply reply;
  for (char c : input) {
    AllowanceReply::Step step = reply.Feed(c);
    if (reply.Position() > 11) __builtin_trap();
    if (step == AllowanceReply::Step::Complete) {
      if (reply.Allowance() < -9999999 || reply.Allowance() > 99999999) __builtin_trap();
      reply.Reset();
    } else if (step == AllowanceReply::Step::Malformed) {
      reply.Reset();
    }
  }
}

void Link(std::string_view input) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
  // What does not fit the socket's buffer is not sent; the rest still
  // exercises every path.
  std::string_view sent = input.substr(0, 64 * 1024);
  while (!sent.empty()) {
    ssize_t n = send(pair[1], sent.data(), sent.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    sent.remove_prefix(static_cast<std::size_t>(n));
  }
  shutdown(pair[1], SHUT_WR);
  {
    platform::Socket socket(pair[0]);
    CTcpClient link(std::move(socket), 5, 512);
    link.ConnectType = SendMode::FlowControlled;
    link.SendLine("PLU\t1\tName\t\r\n");
    if (link.IsOpen() && link.Flow().TxAllowed < -1) __builtin_trap();
  }
  close(pair[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool quiet = [] {
    SetFlowTraceSink([](const std::string &) {});
    return true;
  }();
  (void)quiet;
  std::string_view input(reinterpret_cast<const char *>(data), size);
  Parser(input);
  Link(input);
  return 0;
}
