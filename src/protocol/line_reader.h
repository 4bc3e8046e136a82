// The one family of line cutters: every link, the answer file, the text
// front-ends and the simulator feed bytes in and take complete lines out, so
// the parsing is tested with plain strings and never touches a socket or a
// file.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What a peer can make us hold without sending a line end. Beyond it the
// link gives up on the peer instead of growing without limit.
inline constexpr std::size_t kMaxPendingLineBytes = std::size_t{1} << 20;

// No bound, for bytes that are already all in memory (a file read whole).
inline constexpr std::size_t kUnboundedLine = std::numeric_limits<std::size_t>::max();

class LineReader {
 public:
  explicit LineReader(std::size_t bound = kMaxPendingLineBytes) : bound_(bound) {}
  virtual ~LineReader() = default;
  virtual void Feed(std::string_view bytes) = 0;
  // Room for up to bytes more at the end, for a transport to receive into
  // in place; Commit then says how many of them it filled. Nothing else may
  // be called in between.
  virtual char *Space(std::size_t bytes) {
    space_.resize(bytes);
    return space_.data();
  }
  virtual void Commit(std::size_t filled) { Feed(std::string_view(space_.data(), filled)); }
  // Hands out the next complete line without its end; false when none.
  virtual bool Next(std::string &line) = 0;
  // The same without a copy: the line stays valid until the reader is next
  // called.
  virtual bool NextView(std::string_view &line) {
    if (!Next(viewed_)) return false;
    line = viewed_;
    return true;
  }
  // Bytes held that are not yet part of a complete line.
  virtual std::size_t PendingBytes() const = 0;
  // Everything held, as received bytes in their plain form, so that another
  // reader can take over when the link's send mode changes. A reader that
  // was over-long is no longer.
  virtual std::string TakeRaw() = 0;
  // A line longer than the bound came, or more than the bound is held
  // without a line end: the peer is given up on. The same whether the line
  // arrived in one piece or in many; its line end is not counted. Asked
  // once Next has handed out every complete line; no line is handed out
  // after one that was too long.
  bool Overlong() const { return overlong_ || UnfinishedLineBytes() > bound_; }

 protected:
  std::size_t Bound() const { return bound_; }
  bool LineTooLong() const { return overlong_; }
  void SetOverlong(bool on) { overlong_ = on; }
  // The bytes of the line still being received, less a last byte that may
  // begin its line end.
  virtual std::size_t UnfinishedLineBytes() const = 0;

 private:
  std::size_t bound_;
  bool overlong_ = false;
  std::vector<char> space_;
  std::string viewed_;
};

// The readers that keep what they were fed in one buffer and search it for
// line ends. The search resumes where the last one stopped, so no byte is
// scanned twice however the line arrives. Lines are handed out from the
// buffer itself, and only the unfinished tail is ever moved, to the front
// when room is needed: a transport that receives in place (Space) copies
// no byte of a complete line.
class BufferedLineReader : public LineReader {
 public:
  bool Next(std::string &line) override;
  bool NextView(std::string_view &line) override;
  std::size_t PendingBytes() const override { return size_ - start_; }
  std::string TakeRaw() override;
  void Feed(std::string_view bytes) override;
  char *Space(std::size_t bytes) override;
  void Commit(std::size_t filled) override { size_ += filled; }

 protected:
  std::size_t UnfinishedLineBytes() const override;
  enum class Ends {
    CrLf,  // only the pair CR LF
    Lf,    // LF, with a CR right before it taken as part of the end
  };
  BufferedLineReader(Ends ends, std::size_t reserve, std::size_t bound)
      : LineReader(bound), ends_(ends) {
    if (reserve > 0) BufferedLineReader::Space(reserve);
  }

 private:
  Ends ends_;
  // Left uninitialised: only received bytes are ever read, and a link's
  // buffer pages are touched only as far as its answers reach.
  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;   // bytes held
  std::size_t start_ = 0;  // first byte not yet handed out
  std::size_t scan_ = 0;   // where the next line-end search begins
};

// Plain mode of every link: only the pair CR LF ends a line.
class CrLfLineReader final : public BufferedLineReader {
 public:
  explicit CrLfLineReader(std::size_t reserve = 0, std::size_t bound = kMaxPendingLineBytes)
      : BufferedLineReader(Ends::CrLf, reserve, bound) {}
};

// Text files and what scales accept: LF ends a line, CR LF too. A lone CR
// stays in its line. What follows the last line end is left for TakeRaw.
class LfLineReader final : public BufferedLineReader {
 public:
  explicit LfLineReader(std::size_t bound = kMaxPendingLineBytes)
      : BufferedLineReader(Ends::Lf, 0, bound) {}
};

// Flow-controlled mode: a scale may end its lines with CR LF or with the
// escaped form backslash CR backslash LF. Either ends exactly one line, an
// empty one included; a lone backslash CR or backslash LF also ends one, and
// an LF (escaped or not) right after a backslash CR belongs to that end. A
// backslash before any other byte is data.
class EscapedLineReader final : public LineReader {
 public:
  explicit EscapedLineReader(std::size_t bound = kMaxPendingLineBytes) : LineReader(bound) {}
  void Feed(std::string_view bytes) override;
  bool Next(std::string &line) override;
  std::size_t PendingBytes() const override { return current_.size() + (backslash_ ? 1 : 0); }
  std::string TakeRaw() override;

 protected:
  std::size_t UnfinishedLineBytes() const override;

 private:
  void Take(char c);
  void EndLine();

  std::deque<std::string> lines_;  // complete lines not yet handed out
  std::string current_;            // the line being received
  bool backslash_ = false;         // a backslash waits for the byte after it
  bool afterEscapedCr_ = false;    // a backslash LF now completes the pair
  bool tooLong_ = false;           // a line over the bound ended, nothing after it counts
};

// One line of a text already in memory, as the LF reader cuts it, and the
// end that followed it in the same bytes: "\n", "\r\n", or nothing for a
// last line without one.
struct TextLine {
  std::string_view text;
  std::string_view end;
  // The line with its end, as the bytes stood.
  std::string_view Raw() const { return {text.data(), text.size() + end.size()}; }
};

// Every line of a text file's bytes in order, cut by the LF reader (CR LF
// counts as LF does, a lone CR is an ordinary byte), and the last one too
// when it has no line end; a text that ends with a line end has no empty
// line after it.
void ForEachTextLine(std::string_view text, const std::function<void(const TextLine &)> &onLine);

// The same lines as a text stream reads them, one by one up to each LF
// with a CR before it dropped: a last line without line end loses a CR at
// its end as well.
void ForEachStreamLine(std::string_view text, const std::function<void(std::string_view)> &onLine);

}  // namespace vantrel
