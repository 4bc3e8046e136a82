// A link over one TCP connection to a scale, in plain mode or in the
// flow-controlled mode a scale may ask for in its information record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "links/tcp_flow_mode.h"
#include "platform/socket.h"
#include "protocol/client.h"

namespace vantrel {

inline constexpr uint16_t kDefaultScalePort = 33581;
// Each link holds a receive buffer of bufferSize bytes and asks the system
// for socket buffers of that size; beyond this it is refused.
inline constexpr int32_t kMaxBufferSize = int32_t{16} << 20;

class CTcpClient : public CClient, public LinkCapabilities {
 public:
  // Takes the given socket (one a scale opened towards us) or, when it is
  // not valid, creates a new one, and sets buffer sizes and time-outs. A
  // socket that cannot be created or configured leaves the link not open;
  // so does a bufferSize below 1 or above kMaxBufferSize.
  CTcpClient(platform::Socket socket, int32_t ioTimeoutMs, int32_t bufferSize);
  ~CTcpClient() override;

  // Connects to "address[:port]" within connectTimeoutMs. A failure closes
  // the socket for good.
  bool Connect(std::string_view address, int32_t connectTimeoutMs);

  bool SendLine(std::string_view line) override;
  bool ReceiveLine(std::string &line) override;
  bool IsOpen() override { return socket_.Valid(); }
  bool ReceiveLineView(std::string_view &line) override;
  LinkCapabilities &Capabilities() override { return *this; }

  // Plain mode sends a run of lines whole, in bufferSize pieces as any
  // line. The flow-controlled mode takes one line at a time, so that its
  // chunks, pauses and trace stay those of one line after the other.
  bool TakesRunsOfLines() const override { return ConnectType != SendMode::FlowControlled; }
  bool PeerGone() override;
  bool HasScale() const override { return true; }
  void Abandon() override;
  int32_t WaitBoundMs() const override;

  // While set, lines may also end the escaped way whatever the send mode:
  // the information read at connect, before the mode is known.
  void AcceptEscapedEnds(bool on) { acceptEscapedEnds_ = on; }

  // Remote and local "address:port"; empty when the platform cannot say
  // (a failed peer lookup also closes the link).
  std::string PeerName();
  std::string SockName();
  const std::string &TargetName() const { return targetName_; }

  SendMode ConnectType = SendMode::Plain;
  // The flow-controlled mode's TxAllowed and SendCount.
  const TcpFlowMode &Flow() const { return flow_; }

 private:
  bool SendPlain(std::string_view line);
  // Drops, without waiting, what has already arrived.
  void DiscardReceived();

  std::string targetName_;
  platform::Socket socket_;
  // bufferSize bytes. Its size is the largest piece a send hands the socket
  // and the most a receive call takes (lines are received straight into
  // the accumulator); the bytes hold what is read only to be dropped: the
  // rest of a timed-out answer, what came before an allowance reply.
  std::vector<char> bounceBuffer_;
  int32_t bufferSize_;
  int32_t ioTimeoutMs_;
  ModeLineReader accumulator_;
  bool noDelay_ = false;  // TCP_NODELAY is on
  bool acceptEscapedEnds_ = false;
  // The flow-controlled mode's sending, with its TxAllowed and SendCount.
  TcpFlowMode flow_{socket_, bounceBuffer_, exchange.deadline};
};

}  // namespace vantrel
