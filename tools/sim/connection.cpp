/*
 * Serves one host connection from accept to close. Run receives bytes, Take undoes the flow
 * control where it is in use, Lines cuts out lines, and Answer passes each to the session and
 * sends the reply through the writer, bent by any fault that concerns whole answers. A false from
 * any of these steps travels up to Run, which leaves its loop and lets Finish close the socket.
 */
#include "connection.h"

#include <cstdio>

#include <vector>

#include "answer_writer.h"
#include "protocol/codec.h"
#include "flow_control.h"
#include "platform/server_socket.h"
#include "protocol/line_reader.h"
#include "session.h"

namespace vantrel::sim {
namespace {

class Connection {
 public:
  Connection(platform::Socket socket, const ConnectionContext &context, int number)
      : socket_(std::move(socket)),
        context_(context),
        who_(Label(context.scale, context.options, number)),
        faults_(FaultsFor(context.options.faults, context.options.faultScale,
                          context.scale.Identity().number, context.options.faultConn, number)),
        session_(context.scale, context.log, who_, context.onChange),
        writer_(socket_, context.options.lineEnd, faults_, context.stop, context.log, who_),
        flow_(context.options.allowance) {
    // Without faults on the answers and without a trace, an upload is
    // answered from the text the scale keeps for the table.
    if (writer_.SendsAsIs() && !faults_.noEnd && faults_.endlessTable.empty() &&
        faults_.emptyLinesTable.empty() && faults_.foreignEndTable.empty() &&
        !context.log.Enabled()) {
      // A late answer does not rule this out: Answer does its waiting before it looks at the form
      // of the reply.
      session_.AnswerWhole(std::string(writer_.LineEndText()));
    }
    session_.Corrupt(faults_.corruptField);
  }

  void Run();

 private:
  static std::string Label(const Scale &scale, const Options &options, int number) {
    std::string label = "conn " + std::to_string(number);
    // Gives "conn 3" with a single scale and "scale 2 conn 3" with several.
    if (options.count > 1) label = "scale " + std::to_string(scale.Identity().number) + " " + label;
    return label;
  }
  bool WaitReadable();
  bool Take(std::string_view wire);
  bool Lines();
  bool Answer(std::string_view line);
  bool Endless(const Reply &reply, std::string_view code);
  bool EmptyLines();
  static void PutForeignEnd(std::vector<std::string> &lines, std::string_view code);
  void Finish();

  // Members are initialised in the order declared here, whatever the constructor's list says. The
  // writer is built from socket_, who_ and faults_, so those have to stay above it. It also keeps
  // a reference to socket_, so a Connection must stay where it was built.
  platform::Socket socket_;
  const ConnectionContext &context_;
  std::string who_;
  Faults faults_;
  Session session_;
  AnswerWriter writer_;
  FlowDecoder flow_;
  LfLineReader reader_;
  int64_t received_ = 0;
  bool stalled_ = false;
  bool lateDone_ = false;
};

void Connection::Run() {
  // Who connected: with many hosts sharing the scales, their logs tell
  // whose connections overlapped.
  context_.log.Note(who_,
                    std::string("connected from ").append(platform::PeerAddressText(socket_)));
  // Lines checks both counters only after a line has arrived, so a value of 0 has to be acted on
  // here, before the first read.
  if (faults_.closeAfter == 0) return Finish();
  stalled_ = faults_.stallAfter == 0;
  // A read that fills the buffer makes it larger, so that a big download
  // costs few receive calls while a thousand idle connections stay small.
  constexpr std::size_t kLargestRead = std::size_t{1} << 20;
  std::string buffer(64 * 1024, '\0');
  while (WaitReadable()) {
    platform::IoResult r = socket_.Receive(buffer.data(), buffer.size());
    if (r.status != platform::IoResult::Status::Done) break;
    if (!Take(std::string_view(buffer.data(), r.bytes))) break;
    // Grows in one step from 64 KiB to 1 MiB. This has to follow Take, whose view points into the
    // buffer that the resize may move.
    if (r.bytes == buffer.size() && buffer.size() < kLargestRead) buffer.resize(kLargestRead);
  }
  Finish();
}

bool Connection::WaitReadable() {
  return platform::WaitReadableUnlessWoken(socket_, context_.stop.Wake());
}

// False once the connection is to end.
bool Connection::Take(std::string_view wire) {
  // Only connect type 1 has flow control; otherwise the bytes reach the line reader unchanged, ESC
  // included.
  if (context_.options.connectType != 1) {
    reader_.Feed(wire);
    return Lines();
  }
  // Pieces come in wire order, so the complete lines ahead of a request are handled before the
  // allowance for it is sent.
  for (FlowDecoder::Piece &piece : flow_.Feed(wire)) {
    if (!piece.request) {
      reader_.Feed(piece.data);
      if (!Lines()) return false;
      continue;
    }
    context_.log.Received(who_, "\x1bR");
    // A stalled connection goes on reading but grants nothing more, so a host that waits for its
    // allowance hangs too.
    if (!stalled_ && !writer_.Raw(AllowanceReply(context_.options.allowance))) return false;
  }
  return true;
}

bool Connection::Lines() {
  std::string line;
  while (reader_.Next(line)) {
    ++received_;
    context_.log.Received(who_, line);
    // With stallAfter 3, the third line is still answered, because stalled_ is set further down.
    // From the fourth on, lines are counted and logged but no longer reach the session. Since the
    // count goes on, closeAfter can still end a stalled connection.
    if (!stalled_ && !Answer(line)) return false;
    if (faults_.closeAfter >= 0 && received_ >= faults_.closeAfter) {
      context_.log.Note(who_, "closing on purpose after " + std::to_string(received_) + " lines");
      return false;
    }
    if (faults_.stallAfter >= 0 && received_ >= faults_.stallAfter && !stalled_) {
      context_.log.Note(who_, "stalling on purpose");
      stalled_ = true;
    }
  }
  // Asked once Next has run dry, so only the unfinished line is measured and not a backlog of
  // complete ones.
  if (reader_.Overlong()) {
    context_.log.Note(who_, "line longer than 1 MiB without line end; closing");
    return false;
  }
  return true;
}

// Gets the reply from the session, then applies the upload faults in a fixed order that decides
// what happens when several name the same table. The late wait comes first and combines with the
// others; an endless answer wins over empty lines, and both win over a foreign END. False ends the
// connection.
bool Connection::Answer(std::string_view line) {
  Reply reply = session_.Handle(line);
  // Most lines (those of a download) are not answered at all.
  if (!reply.upload && reply.lines.empty()) return true;
  std::string code;
  if (reply.upload) {
    std::vector<std::string_view> fields = SplitFields(line, kTab);
    // The second field of an upload request names the table; without one the code stays empty, and
    // only a fault set to ALL matches.
    if (fields.size() > 1) code = fields[1];
  }
  if (reply.upload && faults_.lateMs > 0 && !lateDone_ && faults_.Names(faults_.lateTable, code)) {
    lateDone_ = true;
    context_.log.Note(who_, "answering " + std::to_string(faults_.lateMs) + " ms late on purpose");
    if (context_.stop.WaitFor(faults_.lateMs)) return false;
  }
  if (reply.upload && !faults_.endlessTable.empty() && faults_.Names(faults_.endlessTable, code)) {
    return Endless(reply, code);
  }
  if (reply.upload && !faults_.emptyLinesTable.empty() &&
      faults_.Names(faults_.emptyLinesTable, code)) {
    return EmptyLines();
  }
  if (reply.text) return writer_.Text(*reply.text);
  if (reply.upload && !faults_.foreignEndTable.empty() &&
      faults_.Names(faults_.foreignEndTable, code)) {
    PutForeignEnd(reply.lines, code);
  }
  std::size_t count = reply.lines.size();
  if (reply.upload && faults_.noEnd) --count;
  return writer_.Lines(reply.lines, count);
}

// Half-way through the record lines, before the answer's own END.
void Connection::PutForeignEnd(std::vector<std::string> &lines, std::string_view code) {
  // The last line is the answer's own END and does not count as a record. Four records give index
  // 2, so the foreign END follows the second record; with no records it lands at index 0, ahead of
  // the real END.
  const std::size_t records = lines.empty() ? 0 : lines.size() - 1;
  // Any code other than the table's own will do, so BAR serves for every table except BAR itself.
  const std::string other = code == "BAR" ? "PLU" : "BAR";
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>((records + 1) / 2),
               LineBuilder("END", other).Take());
}

// Only ends when the host leaves (a failed send) or the simulator stops.
bool Connection::EmptyLines() {
  context_.log.Note(who_, "answering with empty lines without end on purpose");
  std::string block;
  for (int i = 0; i < 4096; ++i) block.append(writer_.LineEndText());
  for (uint64_t sent = 0;; ++sent) {
    // Text does not look at the stop signal, so it is polled here, once per 16 blocks of 4096 line
    // ends. Text also bypasses delay, garbage and split, so those faults do not act on this
    // answer.
    if (sent % 16 == 0 && context_.stop.WaitFor(0)) return false;
    if (!writer_.Text(block)) return false;
  }
}

// Only ends when the host leaves (a failed send) or the simulator stops.
bool Connection::Endless(const Reply &reply, std::string_view code) {
  context_.log.Note(who_, "streaming the answer without end on purpose");
  // Copies all but the last line, the END, which must never be sent here.
  std::vector<std::string> lines(reply.lines.begin(),
                                 reply.lines.end() - (reply.lines.empty() ? 0 : 1));
  // A table without records still needs something to repeat, and the modulo below needs a size
  // other than zero.
  if (lines.empty()) lines.push_back(std::string(code) + "\t1\t");
  // Called once for the whole stream, so with a delay the due times run on across the repeats.
  // Three lines go out as 0, 1, 2, 0, 1 and so on.
  writer_.BeginAnswer();
  for (uint64_t sent = 0;; ++sent) {
    if (sent % 256 == 0 && context_.stop.WaitFor(0)) return false;
    if (!writer_.Line(lines[sent % lines.size()])) return false;
  }
}

void Connection::Finish() {
  // A scale that drops a download half-way resets the connection, so the
  // host learns that the lines it sent were not read.
  const bool dropsDownload = session_.InDownload();
  if (dropsDownload)
    context_.log.Note(who_, "connection ended inside a download; nothing of it stored");
  // The decoder is fed in connect type 1 only, so other modes never report an overrun.
  if (flow_.Overrun() > 0) {
    std::string text =
        "host sent " + std::to_string(flow_.Overrun()) + " bytes beyond the allowance";
    context_.log.Note(who_, text);
    std::fprintf(stderr, "vantrel-sim: %s: %s\n", who_.c_str(), text.c_str());
  }
  context_.log.Note(who_, "closed");
  if (dropsDownload) {
    socket_.CloseWithReset();
  } else {
    socket_.Close();
  }
}

}  // namespace

void ServeConnection(platform::Socket socket, const ConnectionContext &context, int number) {
  Connection connection(std::move(socket), context, number);
  connection.Run();
}

}  // namespace vantrel::sim
