// Sends the scale's answers on one connection, with the configured line
// end and the faults that bend the timing and the content of answers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "log.h"
#include "options.h"
#include "platform/socket.h"
#include "stop_signal.h"

namespace vantrel::sim {

class AnswerWriter {
 public:
  AnswerWriter(platform::Socket &socket, LineEnd lineEnd, const Faults &faults, const StopSignal &stop, Logger &log,
               std::string who);

  // One answer line (without line end). False when the peer is gone or the
  // simulator stops.
  bool Line(std::string_view line);
  // The first count lines of an answer. Without faults that act per line
  // they go out gathered into large writes, so that a big upload is
  // limited by the host, not by one send per line here.
  bool Lines(const std::vector<std::string> &lines, std::size_t count);
  // Bytes that are not a line (the allowance reply), sent in one piece.
  bool Raw(std::string_view bytes);

 private:
  bool Emit(std::string_view line);
  bool Pieces(std::string_view bytes);

  platform::Socket &socket_;
  std::string_view lineEnd_;
  Faults faults_;
  const StopSignal &stop_;
  Logger &log_;
  std::string who_;
};

}  // namespace vantrel::sim
