/*
 * Turns answer lines into bytes on the socket, shaped by the configured faults. Lines picks one of
 * three ways: the shared Pacer for a delay without split, line by line through Line for the other
 * faults, and large gathered writes when there are none. Line waits for its due time, then goes
 * through Emit and Pieces. Due times count from BeginAnswer, so it has to come before the first
 * Line of each answer.
 */
#include "answer_writer.h"

#include "pacer.h"

namespace vantrel::sim {
namespace {

constexpr int kSplitPauseMs = 5;
constexpr std::string_view kGarbageLine = "ZZZ\tnoise\t";

std::string_view LineEndBytes(LineEnd lineEnd) {
  switch (lineEnd) {
    case LineEnd::Lf:
      return "\n";
    // Four bytes: a backslash before the CR and another before the LF.
    case LineEnd::Escaped:
      return "\\\r\\\n";
    case LineEnd::CrLf:
      break;
  }
  return "\r\n";
}

}  // namespace

AnswerWriter::AnswerWriter(platform::Socket &socket, LineEnd lineEnd, const Faults &faults,
                           const StopSignal &stop, Logger &log, std::string who)
    : socket_(socket),
      lineEnd_(LineEndBytes(lineEnd)),
      faults_(faults),
      stop_(stop),
      log_(log),
      who_(std::move(who)) {}

void AnswerWriter::BeginAnswer() {
  answerStart_ = std::chrono::steady_clock::now();
  linesBegun_ = 0;
}

std::chrono::steady_clock::time_point AnswerWriter::Due(uint64_t line) const {
  return answerStart_ + std::chrono::milliseconds(faults_.delayMs) * static_cast<int64_t>(line);
}

bool AnswerWriter::Line(std::string_view line) {
  ++linesBegun_;
  if (faults_.delayMs > 0 && stop_.Wake().WaitUntil(Due(linesBegun_))) return false;
  // The noise, an empty line and kGarbageLine, shares the due time of the real line, because
  // linesBegun_ counts real lines only.
  if (faults_.garbage && !(Emit("") && Emit(kGarbageLine))) return false;
  return Emit(line);
}

bool AnswerWriter::Lines(const std::vector<std::string> &lines, std::size_t count) {
  BeginAnswer();
  // A split keeps even a delayed answer out of Paced, since Append builds whole lines and only
  // Pieces cuts them up.
  if (faults_.delayMs > 0 && faults_.split <= 0) return Paced(lines, count);
  if (faults_.delayMs > 0 || faults_.garbage || faults_.split > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!Line(lines[i])) return false;
    }
    return true;
  }
  constexpr std::size_t kWriteBytes = std::size_t{256} << 10;
  std::string bytes;
  // The extra 4096 bytes make room for the line that crosses the threshold; a longer one merely
  // makes the string grow.
  bytes.reserve(kWriteBytes + 4096);
  for (std::size_t i = 0; i < count; ++i) {
    log_.Sent(who_, lines[i]);
    bytes.append(lines[i]).append(lineEnd_);
    if (bytes.size() >= kWriteBytes) {
      if (!socket_.SendAll(bytes)) return false;
      bytes.clear();
    }
  }
  return bytes.empty() || socket_.SendAll(bytes);
}

bool AnswerWriter::Paced(const std::vector<std::string> &lines, std::size_t count) {
  Pacer::LineBytes lineBytes = [&](std::string &bytes, std::size_t i) { Append(bytes, lines[i]); };
  Pacer::Answer answer;
  answer.socket = &socket_;
  answer.lineBytes = &lineBytes;
  answer.count = count;
  answer.start = answerStart_;
  answer.delay = std::chrono::milliseconds(faults_.delayMs);
  answer.stallLimit = std::chrono::milliseconds(kSendTimeoutMs);
  return Pacer::Shared().Send(answer, stop_);
}

// The bytes of one answered line as the faults in force shape them.
void AnswerWriter::Append(std::string &bytes, std::string_view line) {
  if (faults_.garbage) {
    log_.Sent(who_, "");
    log_.Sent(who_, kGarbageLine);
    bytes.append(lineEnd_).append(kGarbageLine).append(lineEnd_);
  }
  log_.Sent(who_, line);
  bytes.append(line).append(lineEnd_);
}

bool AnswerWriter::Text(std::string_view bytes) {
  constexpr std::size_t kWriteBytes = std::size_t{1} << 20;
  return socket_.SendAll(bytes, kWriteBytes);
}

bool AnswerWriter::Raw(std::string_view bytes) {
  log_.Sent(who_, bytes);
  return socket_.SendAll(bytes);
}

bool AnswerWriter::Emit(std::string_view line) {
  log_.Sent(who_, line);
  std::string bytes(line);
  bytes.append(lineEnd_);
  return Pieces(bytes);
}

bool AnswerWriter::Pieces(std::string_view bytes) {
  if (faults_.split <= 0) return socket_.SendAll(bytes);
  // With a split of 3, the seven bytes of "PLU\t1\r\n" go out as 3, 3 and 1; substr shortens the
  // last piece.
  auto size = static_cast<std::size_t>(faults_.split);
  // The pause comes before every piece, so pieces of consecutive lines do
  // not merge either.
  for (std::size_t at = 0; at < bytes.size(); at += size) {
    if (stop_.WaitFor(kSplitPauseMs)) return false;
    if (!socket_.SendAll(bytes.substr(at, size))) return false;
  }
  return true;
}

}  // namespace vantrel::sim
