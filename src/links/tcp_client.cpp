#include "links/tcp_client.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "links/address_text.h"

namespace vantrel {

namespace {

using platform::IoResult;
using Status = platform::IoResult::Status;

constexpr std::size_t kClosingReadBytes = 4;
// The closing read waits for the peer's own close; a link configured
// without a receive time-out still must not hang there.
constexpr int32_t kClosingWaitCapMs = 5000;

}  // namespace

CTcpClient::CTcpClient(platform::Socket given, int32_t ioTimeout, int32_t size)
    : socket_(given.Valid() ? std::move(given) : platform::Socket::CreateTcp()),
      bufferSize_(size),
      ioTimeoutMs_(ioTimeout),
      accumulator_(size > 0 && size <= kMaxBufferSize ? static_cast<std::size_t>(size) : 0) {
  if (!socket_.Valid()) return;
  socket_.SetDeadline(&exchange.deadline);
  if (bufferSize_ < 1 || bufferSize_ > kMaxBufferSize) {
    platform::SetLastSocketError(platform::InvalidArgumentError());
    socket_.Close();
    return;
  }
  if (!socket_.SetReceiveBufferSize(bufferSize_) || !socket_.SetSendBufferSize(bufferSize_) ||
      !socket_.SetReceiveTimeout(ioTimeoutMs_) || !socket_.SetSendTimeout(ioTimeoutMs_)) {
    socket_.Close();
    return;
  }
  // A download's end line, an allowance request and a command line are
  // small sends behind data the scale has not yet acknowledged; held back
  // for the scale's delayed acknowledgement, each would cost tens of
  // milliseconds. A socket that refuses only loses speed.
  noDelay_ = socket_.SetNoDelay(true);
  bounceBuffer_.resize(static_cast<std::size_t>(bufferSize_));
}

CTcpClient::~CTcpClient() {
  if (!socket_.Valid()) return;
  if (!socket_.ShutdownSend()) return;  // the socket closes at once
  int32_t wait = ioTimeoutMs_ > 0 ? ioTimeoutMs_ : kClosingWaitCapMs;
  if (socket_.WaitReadable(wait) == platform::Readiness::Ready) {
    char scratch[kClosingReadBytes];
    socket_.Receive(scratch, sizeof scratch);
  }
}

bool CTcpClient::Connect(std::string_view address, int32_t connectTimeoutMs) {
  if (!IsOpen()) return false;
  ConnectTarget target;
  if (!ParseAddressText(address, target) || !socket_.SetNonBlocking(true)) {
    socket_.Close();
    return false;
  }
  targetName_ = target.name;
  if (!socket_.ConnectWithin(target.endpoint, connectTimeoutMs) || !socket_.SetNonBlocking(false)) {
    socket_.Close();
    return false;
  }
  ConnectType = SendMode::Plain;
  flow_.Restart();
  return true;
}

bool CTcpClient::SendLine(std::string_view line) {
  if (!IsOpen()) return false;
  if (exchange.DiscardDue()) DiscardReceived();
  bool sent = ConnectType == SendMode::FlowControlled ? flow_.Send(line) : SendPlain(line);
  // A send refused because the scale closed or reset the connection ends
  // the link as a receive would; a send time-out leaves it open, and one
  // cut short by the call's deadline out of step.
  if (!sent) PeerGone();
  if (!sent && IsOpen()) exchange.CallOver();
  return sent;
}

// The pieces of a long send (a download's batch with a small bufferSize)
// would each go out as a small segment of its own at once; they are let to
// gather into larger segments, and the last piece's worth goes out after
// switching back, which sends what was held, so nothing of the line waits
// once it has been handed over.
bool CTcpClient::SendPlain(std::string_view line) {
  const std::size_t piece = bounceBuffer_.size();
  if (!noDelay_ || line.size() <= piece) return socket_.SendAll(line, piece);
  const std::size_t head = line.size() - piece;
  socket_.SetNoDelay(false);
  const bool headSent = socket_.SendAll(line.substr(0, head), piece);
  socket_.SetNoDelay(true);
  return headSent && socket_.SendAll(line.substr(head), piece);
}

bool CTcpClient::ReceiveLine(std::string &line) {
  std::string_view view;
  if (!ReceiveLineView(view)) return false;
  line.assign(view);
  return true;
}

// Received straight into the reader's buffer, whose lines are handed out
// in place: no byte of an upload is copied between the socket and the
// parse.
bool CTcpClient::ReceiveLineView(std::string_view &line) {
  if (!IsOpen()) return false;
  LineReader &reader =
      accumulator_.ForMode(ConnectType == SendMode::FlowControlled || acceptEscapedEnds_);
  for (;;) {
    if (reader.NextView(line)) return true;
    if (reader.Overlong()) {
      // A peer that never ends its line does not get to fill our memory.
      socket_.CloseAfterPeer();
      platform::SetLastSocketError(platform::MessageTooLongError());
      return false;
    }
    char *space = reader.Space(bounceBuffer_.size());
    IoResult r = socket_.Receive(space, bounceBuffer_.size());
    reader.Commit(r.status == Status::Done ? r.bytes : 0);
    if (r.status == Status::Closed) {
      socket_.CloseAfterPeer();
      return false;
    }
    if (r.status == Status::TimedOut) exchange.MarkTimedOut();
    // A receive refused because the scale reset the connection ends the
    // link, as the peer's close does.
    if (r.status == Status::Failed) PeerGone();
    if (r.status != Status::Done) return false;
  }
}

// What already arrived, and nothing more: a wait here would hold the next
// command for an answer that may never come. Bounded, since a peer that
// keeps sending must not keep the caller here.
void CTcpClient::DiscardReceived() {
  accumulator_.Current().TakeRaw();
  if (!IsOpen()) return;
  std::size_t dropped = 0;
  while (dropped <= kMaxPendingLineBytes) {
    IoResult r = socket_.ReceiveNow(bounceBuffer_.data(), bounceBuffer_.size());
    if (r.status == Status::Closed) {
      socket_.CloseAfterPeer();
      return;
    }
    if (r.status != Status::Done) return;
    dropped += r.bytes;
  }
}

bool CTcpClient::PeerGone() {
  if (!IsOpen()) return true;
  if (!socket_.PeerClosed()) return false;
  socket_.CloseAfterPeer();
  return true;
}

void CTcpClient::Abandon() {
  if (!IsOpen()) return;
  socket_.CloseAfterPeer();
  platform::SetLastSocketError(platform::MessageTooLongError());
}

int32_t CTcpClient::WaitBoundMs() const {
  return ioTimeoutMs_ > 0 ? ioTimeoutMs_ : kClosingWaitCapMs;
}

std::string CTcpClient::PeerName() {
  platform::Endpoint e;
  if (!IsOpen()) return {};
  if (!socket_.PeerName(e)) {
    socket_.Close();
    return {};
  }
  return EndpointText(e);
}

std::string CTcpClient::SockName() {
  platform::Endpoint e;
  if (!IsOpen() || !socket_.LocalName(e)) return {};
  return EndpointText(e);
}

}  // namespace vantrel
