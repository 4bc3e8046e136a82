// Turns the byte fragments a socket delivers into lines. A link feeds every
// received fragment in and takes complete lines out, so the parsing is
// tested with plain strings and never touches a socket.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace vantrel {

// What a peer can make us hold without sending a line end. Beyond it the
// link gives up on the peer instead of growing without limit.
inline constexpr std::size_t kMaxPendingLineBytes = std::size_t{1} << 20;

class LineReader {
 public:
  virtual ~LineReader() = default;
  virtual void Feed(std::string_view bytes) = 0;
  // Hands out the next complete line without its end; false when none.
  virtual bool Next(std::string &line) = 0;
  // Bytes held that are not yet part of a complete line.
  virtual std::size_t PendingBytes() const = 0;
  // Everything held, as received bytes in their plain form, so that another
  // reader can take over when the link's send mode changes.
  virtual std::string TakeRaw() = 0;
};

// Plain mode: only the pair CR LF ends a line. The search resumes where the
// last one stopped, so no byte is scanned twice however the line arrives.
class CrLfLineReader final : public LineReader {
 public:
  explicit CrLfLineReader(std::size_t reserve = 0) { buffer_.reserve(reserve); }
  void Feed(std::string_view bytes) override;
  bool Next(std::string &line) override;
  std::size_t PendingBytes() const override;
  std::string TakeRaw() override;

 private:
  void Compact();

  std::string buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t scan_ = 0;   // where the next CR LF search begins
};

// Flow-controlled mode: a scale may end its lines with CR LF or with the
// escaped form backslash CR backslash LF. Either ends exactly one line, an
// empty one included; a lone backslash CR or backslash LF also ends one, and
// an LF (escaped or not) right after a backslash CR belongs to that end. A
// backslash before any other byte is data.
class EscapedLineReader final : public LineReader {
 public:
  void Feed(std::string_view bytes) override;
  bool Next(std::string &line) override;
  std::size_t PendingBytes() const override { return current_.size() + (backslash_ ? 1 : 0); }
  std::string TakeRaw() override;

 private:
  void Take(char c);
  void EndLine();

  std::deque<std::string> lines_;  // complete lines not yet handed out
  std::string current_;     // the line being received
  bool backslash_ = false;  // a backslash waits for the byte after it
  bool afterEscapedCr_ = false;  // a backslash LF now completes the pair
};

}  // namespace vantrel
