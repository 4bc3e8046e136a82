#include "answer_writer.h"

namespace vantrel::sim {
namespace {

constexpr int kSplitPauseMs = 5;
constexpr std::string_view kGarbageLine = "ZZZ\tnoise\t";

std::string_view LineEndBytes(LineEnd lineEnd) {
  switch (lineEnd) {
    case LineEnd::Lf: return "\n";
    case LineEnd::Escaped: return "\\\r\\\n";
    case LineEnd::CrLf: break;
  }
  return "\r\n";
}

}  // namespace

AnswerWriter::AnswerWriter(platform::Socket &socket, LineEnd lineEnd, const Faults &faults, const StopSignal &stop,
                           Logger &log, std::string who)
    : socket_(socket), lineEnd_(LineEndBytes(lineEnd)), faults_(faults), stop_(stop), log_(log), who_(std::move(who)) {}

bool AnswerWriter::Line(std::string_view line) {
  if (faults_.delayMs > 0 && stop_.WaitFor(faults_.delayMs)) return false;
  if (faults_.garbage && !(Emit("") && Emit(kGarbageLine))) return false;
  return Emit(line);
}

bool AnswerWriter::Lines(const std::vector<std::string> &lines, std::size_t count) {
  if (faults_.delayMs > 0 || faults_.garbage || faults_.split > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!Line(lines[i])) return false;
    }
    return true;
  }
  constexpr std::size_t kWriteBytes = std::size_t{256} << 10;
  std::string bytes;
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
