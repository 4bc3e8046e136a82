#include "links/tcp_client.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "links/address_text.h"
#include "links/allowance_reply.h"
#include "links/flow_chunks.h"
#include "links/flow_trace.h"
#include "platform/clock.h"

namespace vantrel {

namespace {

using platform::IoResult;
using Status = platform::IoResult::Status;

constexpr int kAllowanceAttempts = 6;
constexpr int kListeningPasses = 2;
constexpr int32_t kPassPauseMs = 10;
constexpr int32_t kPacingBytes = 1000;
constexpr int32_t kPacingPauseMs = 100;
constexpr std::size_t kClosingReadBytes = 4;
// The closing read waits for the peer's own close; a link configured
// without a receive time-out still must not hang there.
constexpr int32_t kClosingWaitCapMs = 5000;

}  // namespace

CTcpClient::CTcpClient(platform::Socket given, int32_t ioTimeout, int32_t size)
    : socket(given.Valid() ? std::move(given) : platform::Socket::CreateTcp()),
      bufferSize(size),
      ioTimeoutMs(ioTimeout),
      accumulator(std::make_unique<CrLfLineReader>(
          size > 0 && size <= kMaxBufferSize ? static_cast<std::size_t>(size) : 0)) {
  if (!socket.Valid()) return;
  socket.SetDeadline(&exchange.deadline);
  if (bufferSize < 1 || bufferSize > kMaxBufferSize) {
    platform::SetLastSocketError(platform::InvalidArgumentError());
    socket.Close();
    return;
  }
  if (!socket.SetReceiveBufferSize(bufferSize) || !socket.SetSendBufferSize(bufferSize) ||
      !socket.SetReceiveTimeout(ioTimeoutMs) || !socket.SetSendTimeout(ioTimeoutMs)) {
    socket.Close();
    return;
  }
  // A download's end line, an allowance request and a command line are
  // small sends behind data the scale has not yet acknowledged; held back
  // for the scale's delayed acknowledgement, each would cost tens of
  // milliseconds. A socket that refuses only loses speed.
  noDelay = socket.SetNoDelay(true);
  lineBuffer.resize(static_cast<std::size_t>(bufferSize));
}

CTcpClient::~CTcpClient() {
  if (!socket.Valid()) return;
  if (!socket.ShutdownSend()) return;  // the socket closes at once
  int32_t wait = ioTimeoutMs > 0 ? ioTimeoutMs : kClosingWaitCapMs;
  if (socket.WaitReadable(wait) == platform::Readiness::Ready) {
    char scratch[kClosingReadBytes];
    socket.Receive(scratch, sizeof scratch);
  }
}

bool CTcpClient::Connect(std::string_view address, int32_t connectTimeoutMs) {
  if (!IsOpen()) return false;
  ConnectTarget target;
  if (!ParseAddressText(address, target) || !socket.SetNonBlocking(true)) {
    socket.Close();
    return false;
  }
  targetName = target.name;
  if (!socket.ConnectWithin(target.endpoint, connectTimeoutMs) || !socket.SetNonBlocking(false)) {
    socket.Close();
    return false;
  }
  ConnectType = 0;
  TxAllowed = 0;
  SendCount = 0;
  return true;
}

bool CTcpClient::SendLine(std::string_view line) {
  if (!IsOpen()) return false;
  if (exchange.DiscardDue()) DiscardReceived();
  bool sent = ConnectType == 1 ? SendFlowControlled(line) : SendPlain(line);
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
  const std::size_t piece = lineBuffer.size();
  if (!noDelay || line.size() <= piece) return socket.SendAll(line, piece);
  const std::size_t head = line.size() - piece;
  socket.SetNoDelay(false);
  const bool headSent = socket.SendAll(line.substr(0, head), piece);
  socket.SetNoDelay(true);
  return headSent && socket.SendAll(line.substr(head), piece);
}

// Lines of any length go out whole: they are escaped as one piece and cut
// only into chunks, never truncated at a fixed size or at a zero byte.
bool CTcpClient::SendFlowControlled(std::string_view line) {
  std::string escaped = DoubleEsc(line);
  bool secret = IsSecretLine(line);
  TraceLine(line.size(), TraceText(line, secret), escaped.size(), TraceText(escaped, secret));
  std::size_t position = 0;
  bool freshAllowance = false;
  while (position < escaped.size()) {
    if (TxAllowed == 0) {
      if (!RequestAllowance()) return false;
      freshAllowance = true;
    }
    std::size_t chunk = NextChunk(escaped, position, TxAllowed);
    if (chunk == 0) {
      // Only a doubled ESC that does not fit the allowance gets here: ask
      // once more for room; a scale that keeps granting too little fails.
      if (freshAllowance) return false;
      TxAllowed = 0;
      continue;
    }
    freshAllowance = false;
    IoResult r = socket.Send(escaped.data() + position, chunk);
    std::string_view sentPart = std::string_view(escaped).substr(position, chunk);
    TraceChunk(r.CallResult(), chunk, TraceText(sentPart, secret));
    if (r.status != Status::Done) return false;
    position += r.bytes;
    if (TxAllowed != -1) TxAllowed -= static_cast<int32_t>(r.bytes);
    SendCount += static_cast<int32_t>(r.bytes);
    TraceCount(escaped.size() - position, chunk, TxAllowed, SendCount);
    if (SendCount >= kPacingBytes) {
      if (!exchange.deadline.Sleep(kPacingPauseMs)) return false;
      SendCount %= kPacingBytes;
    }
  }
  return true;
}

bool CTcpClient::RequestAllowance() {
  static constexpr char kRequest[] = {kEscByte, 'R'};
  AllowanceReply reply;
  for (int attempt = 0; attempt < kAllowanceAttempts; ++attempt) {
    IoResult sent = socket.Send(kRequest, sizeof kRequest);
    TraceRequest(attempt, sent.CallResult());
    if (sent.status != Status::Done || sent.bytes != sizeof kRequest) return false;
    reply.Reset();
    for (int pass = 0; pass < kListeningPasses; ++pass) {
      if (ListenForAllowance(reply) < 0) return false;
      if (TxAllowed != 0) return true;
      // A call that ran out of time has not shown the scale to be silent.
      if (exchange.deadline.Passed()) return false;
      if (pass + 1 < kListeningPasses && !exchange.deadline.Sleep(kPassPauseMs)) return false;
    }
  }
  // Silent through every attempt: the next call would wait as long again,
  // the closing exchange included, so the link is given up on here.
  CloseAfterPeer();
  platform::SetLastSocketError(platform::TimedOutError());
  return false;
}

// One listening pass: reads the reply byte by byte until it is complete or
// the receive time-out passes. -1 when the request has failed.
int CTcpClient::ListenForAllowance(AllowanceReply &reply) {
  std::size_t heard = 0;
  for (;;) {
    char byte = 0;
    std::size_t position = reply.Position();
    if (position == 0) {
      int dropped = DropBeforeReply(reply, heard);
      if (dropped < 0) return -1;
      if (dropped > 0) continue;
    }
    IoResult r = socket.Receive(&byte, 1);
    unsigned shown = r.status == Status::Done ? static_cast<unsigned char>(byte)
                                              : reply.ByteAt(position);
    TraceReplyByte(r.CallResult(), position, shown);
    if (r.status == Status::TimedOut) return 0;
    if (r.status == Status::Closed) {
      CloseAfterPeer();
      return -1;
    }
    if (r.status != Status::Done) return -1;
    // Bytes before a reply's ESC are dropped; a peer that never stops
    // sending them would otherwise keep this pass from ever ending.
    if (++heard > kMaxPendingLineBytes) {
      CloseAfterPeer();
      platform::SetLastSocketError(platform::MessageTooLongError());
      return -1;
    }
    AllowanceReply::Step step = reply.Feed(byte);
    if (step == AllowanceReply::Step::Malformed) return -1;
    if (step == AllowanceReply::Step::NeedMore) continue;
    TraceAllowance(reply.DigitCount(), reply.Allowance());
    // Nothing below -1 means anything; such a reply counts as none.
    TxAllowed = reply.Allowance() < -1 ? 0 : reply.Allowance();
    reply.Reset();
    return 0;
  }
}

// Bytes that arrived before a reply's ESC are no part of it: they go in one
// receive and one trace line, not one of each per byte. Looks without
// waiting; 1 when it dropped some, 0 when the next byte is to be waited
// for (or is the ESC), -1 when the request has failed.
int CTcpClient::DropBeforeReply(AllowanceReply &reply, std::size_t &heard) {
  IoResult seen = socket.PeekNow(lineBuffer.data(), lineBuffer.size());
  if (seen.status != Status::Done) return 0;
  std::string_view bytes(lineBuffer.data(), seen.bytes);
  std::size_t drop = std::min(bytes.find(kEscByte), bytes.size());
  if (drop == 0) return 0;
  IoResult r = socket.Receive(lineBuffer.data(), drop);
  if (r.status != Status::Done) return 0;  // the byte read meets it again
  TraceReplyByte(r.CallResult(), 0, static_cast<unsigned char>(lineBuffer[0]));
  heard += r.bytes;
  if (heard > kMaxPendingLineBytes) {
    CloseAfterPeer();
    platform::SetLastSocketError(platform::MessageTooLongError());
    return -1;
  }
  for (std::size_t i = 0; i < r.bytes; ++i) reply.Feed(lineBuffer[i]);
  return 1;
}

LineReader &CTcpClient::ReaderForMode() {
  bool escaped = ConnectType == 1 || acceptEscapedEnds;
  if (escaped != accumulatorEscaped) {
    std::string held = accumulator->TakeRaw();
    if (escaped) {
      accumulator = std::make_unique<EscapedLineReader>();
    } else {
      accumulator = std::make_unique<CrLfLineReader>(lineBuffer.size());
    }
    accumulator->Feed(held);
    accumulatorEscaped = escaped;
  }
  return *accumulator;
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
  LineReader &reader = ReaderForMode();
  for (;;) {
    if (reader.NextView(line)) return true;
    if (reader.Overlong()) {
      // A peer that never ends its line does not get to fill our memory.
      CloseAfterPeer();
      platform::SetLastSocketError(platform::MessageTooLongError());
      return false;
    }
    char *space = reader.Space(lineBuffer.size());
    IoResult r = socket.Receive(space, lineBuffer.size());
    reader.Commit(r.status == Status::Done ? r.bytes : 0);
    if (r.status == Status::Closed) {
      CloseAfterPeer();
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
  accumulator->TakeRaw();
  if (!IsOpen()) return;
  std::size_t dropped = 0;
  while (dropped <= kMaxPendingLineBytes) {
    IoResult r = socket.ReceiveNow(lineBuffer.data(), lineBuffer.size());
    if (r.status == Status::Closed) {
      CloseAfterPeer();
      return;
    }
    if (r.status != Status::Done) return;
    dropped += r.bytes;
  }
}

bool CTcpClient::PeerGone() {
  if (!IsOpen()) return true;
  if (!socket.PeerClosed()) return false;
  CloseAfterPeer();
  return true;
}

void CTcpClient::Abandon() {
  if (!IsOpen()) return;
  CloseAfterPeer();
  platform::SetLastSocketError(platform::MessageTooLongError());
}

int32_t CTcpClient::WaitBoundMs() const { return ioTimeoutMs > 0 ? ioTimeoutMs : kClosingWaitCapMs; }

// The shutdown of a connection the peer already reset fails with ENOTCONN;
// the host is to learn of the reset, not of that.
void CTcpClient::CloseAfterPeer() {
  int cause = platform::LastSocketError();
  socket.ShutdownSend();
  socket.Close();
  platform::SetLastSocketError(cause);
}

std::string CTcpClient::PeerName() {
  platform::Endpoint e;
  if (!IsOpen()) return {};
  if (!socket.PeerName(e)) {
    socket.Close();
    return {};
  }
  return EndpointText(e);
}

std::string CTcpClient::SockName() {
  platform::Endpoint e;
  if (!IsOpen() || !socket.LocalName(e)) return {};
  return EndpointText(e);
}

}  // namespace vantrel
