// The flow-controlled mode of a TCP link, which a scale asks for in its
// information record: before sending, the link asks the scale how many
// bytes it may send (ESC "R", answered by ESC, a digit count, "S" and the
// digits), sends no more than that, in chunks of at most 1000 bytes with
// every ESC doubled, and pauses 100 ms after every 1000 bytes. The scale
// may end its lines the escaped way in this mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/call_deadline.h"
#include "platform/socket.h"
#include "protocol/line_reader.h"

namespace vantrel {

// A TCP link's connect type: how its lines go out. Hosts and the
// information record give it as a number (KQ_SetConnectType, the record's
// ConnectType), where 1 is the flow-controlled mode and any other value
// plain.
enum class SendMode { Plain, FlowControlled };
inline SendMode SendModeOf(int32_t connectType) {
  return connectType == 1 ? SendMode::FlowControlled : SendMode::Plain;
}

class TcpFlowMode {
 public:
  // The link's socket, its bounce buffer (the bytes a reply is preceded by
  // are read through it) and the deadline of its calls, which also ends
  // the pauses. All three outlive this object.
  TcpFlowMode(platform::Socket &socket, std::vector<char> &bounce,
              const platform::CallDeadline &deadline)
      : socket_(socket), bounce_(bounce), deadline_(deadline) {}
  TcpFlowMode(const TcpFlowMode &) = delete;
  TcpFlowMode &operator=(const TcpFlowMode &) = delete;

  // Sends the line escaped and paced, asking for allowance as it runs
  // out. False at a failed send or request; a scale that stays silent to
  // six requests, or sends anything but a reply without end, is given up
  // on and the socket closed.
  bool Send(std::string_view line);
  // A new connection starts with no allowance and no bytes since a pause.
  void Restart() {
    TxAllowed = 0;
    SendCount = 0;
  }

  int32_t TxAllowed = 0;  // bytes still allowed; -1 no limit
  int32_t SendCount = 0;  // bytes sent since the last pause

 private:
  bool RequestAllowance();
  int ListenForAllowance(class AllowanceReply &reply);
  int DropBeforeReply(class AllowanceReply &reply, std::size_t &heard);

  platform::Socket &socket_;
  std::vector<char> &bounce_;
  const platform::CallDeadline &deadline_;
};

// The receive accumulator of a TCP link: CR LF ends a line in plain mode,
// and the escaped way too in the flow-controlled mode (and while the
// connect's information read does not yet know the mode). When the mode
// changes, what the old reader held goes on in the new one.
class ModeLineReader {
 public:
  // bound: the plain reader's buffer and line bound, the link's bufferSize.
  explicit ModeLineReader(std::size_t bound);

  LineReader &ForMode(bool escaped);
  LineReader &Current() { return *reader_; }

 private:
  std::size_t bound_;
  std::unique_ptr<LineReader> reader_;
  bool escaped_ = false;
};

}  // namespace vantrel
