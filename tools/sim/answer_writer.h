// Sends the scale's answers on one connection, with the configured line
// end and the faults that bend the timing and the content of answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "log.h"
#include "options.h"
#include "platform/server_socket.h"
#include "platform/socket.h"
#include "stop_signal.h"

namespace vantrel::sim {

// How long a send waits for a host that reads nothing before the
// connection is given up: such a host must not pin a connection for ever.
inline constexpr int32_t kSendTimeoutMs = 10 * 1000;

class AnswerWriter {
 public:
  AnswerWriter(platform::Socket &socket, LineEnd lineEnd, const Faults &faults,
               const StopSignal &stop, Logger &log, std::string who);

  // Starts the schedule of an answer. With a delay, the answer's line k
  // (from 1) is due k delays after this call and never goes out earlier;
  // lines are never later than they must be either, so one that waited
  // long for its turn does not push back the lines after it.
  void BeginAnswer();
  // The next line of the answer begun last (without line end), once it is
  // due. False when the peer is gone or the simulator stops.
  bool Line(std::string_view line);
  // Begins an answer and sends its first count lines. Without faults that
  // act per line they go out gathered into large writes, so that a big
  // upload is limited by the host, not by one send per line here. With a
  // delay alone, every line that is due goes out at once with the others
  // due by then, so a connection whose thread woke late catches up.
  bool Lines(const std::vector<std::string> &lines, std::size_t count);
  // Bytes that are not a line (the allowance reply), sent in one piece.
  bool Raw(std::string_view bytes);
  // True when no fault bends the timing or the bytes of answers: a whole
  // answer may then go out as one text (see Text).
  bool SendsAsIs() const { return faults_.delayMs <= 0 && !faults_.garbage && faults_.split <= 0; }
  std::string_view LineEndText() const { return lineEnd_; }
  // A whole answer already encoded, lines and line ends, in large writes.
  // Only for a connection that SendsAsIs and logs nothing.
  bool Text(std::string_view bytes);

 private:
  bool Paced(const std::vector<std::string> &lines, std::size_t count);
  std::chrono::steady_clock::time_point Due(uint64_t line) const;
  void Append(std::string &bytes, std::string_view line);
  bool Emit(std::string_view line);
  bool Pieces(std::string_view bytes);

  platform::Socket &socket_;
  std::string_view lineEnd_;
  Faults faults_;
  const StopSignal &stop_;
  Logger &log_;
  std::string who_;
  std::chrono::steady_clock::time_point answerStart_ = std::chrono::steady_clock::now();
  uint64_t linesBegun_ = 0;
};

}  // namespace vantrel::sim
