#include "links/tcp_flow_mode.h"

#include <algorithm>
#include <string>

#include "links/allowance_reply.h"
#include "links/flow_chunks.h"
#include "links/flow_trace.h"

namespace vantrel {

namespace {

using platform::IoResult;
using Status = platform::IoResult::Status;

constexpr int kAllowanceAttempts = 6;
constexpr int kListeningPasses = 2;
constexpr int32_t kPassPauseMs = 10;
constexpr int32_t kPacingBytes = 1000;
constexpr int32_t kPacingPauseMs = 100;

}  // namespace

// Lines of any length go out whole: they are escaped as one piece and cut
// only into chunks, never truncated at a fixed size or at a zero byte.
bool TcpFlowMode::Send(std::string_view line) {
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
    IoResult r = socket_.Send(escaped.data() + position, chunk);
    std::string_view sentPart = std::string_view(escaped).substr(position, chunk);
    TraceChunk(r.CallResult(), chunk, TraceText(sentPart, secret));
    if (r.status != Status::Done) return false;
    position += r.bytes;
    if (TxAllowed != -1) TxAllowed -= static_cast<int32_t>(r.bytes);
    SendCount += static_cast<int32_t>(r.bytes);
    TraceCount(escaped.size() - position, chunk, TxAllowed, SendCount);
    if (SendCount >= kPacingBytes) {
      if (!deadline_.Sleep(kPacingPauseMs)) return false;
      SendCount %= kPacingBytes;
    }
  }
  return true;
}

bool TcpFlowMode::RequestAllowance() {
  static constexpr char kRequest[] = {kEscByte, 'R'};
  AllowanceReply reply;
  for (int attempt = 0; attempt < kAllowanceAttempts; ++attempt) {
    IoResult sent = socket_.Send(kRequest, sizeof kRequest);
    TraceRequest(attempt, sent.CallResult());
    if (sent.status != Status::Done || sent.bytes != sizeof kRequest) return false;
    reply.Reset();
    for (int pass = 0; pass < kListeningPasses; ++pass) {
      if (ListenForAllowance(reply) < 0) return false;
      if (TxAllowed != 0) return true;
      // A call that ran out of time has not shown the scale to be silent.
      if (deadline_.Passed()) return false;
      if (pass + 1 < kListeningPasses && !deadline_.Sleep(kPassPauseMs)) return false;
    }
  }
  // Silent through every attempt: the next call would wait as long again,
  // the closing exchange included, so the link is given up on here.
  socket_.CloseAfterPeer();
  platform::SetLastSocketError(platform::TimedOutError());
  return false;
}

// One listening pass: reads the reply byte by byte until it is complete or
// the receive time-out passes. -1 when the request has failed.
int TcpFlowMode::ListenForAllowance(AllowanceReply &reply) {
  std::size_t heard = 0;
  for (;;) {
    char byte = 0;
    std::size_t position = reply.Position();
    if (position == 0) {
      int dropped = DropBeforeReply(reply, heard);
      if (dropped < 0) return -1;
      if (dropped > 0) continue;
    }
    IoResult r = socket_.Receive(&byte, 1);
    unsigned shown =
        r.status == Status::Done ? static_cast<unsigned char>(byte) : reply.ByteAt(position);
    TraceReplyByte(r.CallResult(), position, shown);
    if (r.status == Status::TimedOut) return 0;
    if (r.status == Status::Closed) {
      socket_.CloseAfterPeer();
      return -1;
    }
    if (r.status != Status::Done) return -1;
    // Bytes before a reply's ESC are dropped; a peer that never stops
    // sending them would otherwise keep this pass from ever ending.
    if (++heard > kMaxPendingLineBytes) {
      socket_.CloseAfterPeer();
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
int TcpFlowMode::DropBeforeReply(AllowanceReply &reply, std::size_t &heard) {
  IoResult seen = socket_.PeekNow(bounce_.data(), bounce_.size());
  if (seen.status != Status::Done) return 0;
  std::string_view bytes(bounce_.data(), seen.bytes);
  std::size_t drop = std::min(bytes.find(kEscByte), bytes.size());
  if (drop == 0) return 0;
  IoResult r = socket_.Receive(bounce_.data(), drop);
  if (r.status != Status::Done) return 0;  // the byte read meets it again
  TraceReplyByte(r.CallResult(), 0, static_cast<unsigned char>(bounce_[0]));
  heard += r.bytes;
  if (heard > kMaxPendingLineBytes) {
    socket_.CloseAfterPeer();
    platform::SetLastSocketError(platform::MessageTooLongError());
    return -1;
  }
  for (std::size_t i = 0; i < r.bytes; ++i) reply.Feed(bounce_[i]);
  return 1;
}

ModeLineReader::ModeLineReader(std::size_t bound)
    : bound_(bound), reader_(std::make_unique<CrLfLineReader>(bound)) {}

LineReader &ModeLineReader::ForMode(bool escaped) {
  if (escaped == escaped_) return *reader_;
  std::string held = reader_->TakeRaw();
  if (escaped) {
    reader_ = std::make_unique<EscapedLineReader>();
  } else {
    reader_ = std::make_unique<CrLfLineReader>(bound_);
  }
  reader_->Feed(held);
  escaped_ = escaped;
  return *reader_;
}

}  // namespace vantrel
