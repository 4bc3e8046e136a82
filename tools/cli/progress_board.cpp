/*
 * Keeps one Line per scale and turns reports by row number into text. SetName, SetProgress and
 * Finish change a line under lock_ and, on a terminal, have Draw repaint the whole table through
 * Render and FitWidth. Elsewhere Draw does nothing and Finish prints its line itself. Rows are
 * numbered in the order of the addresses given to the constructor, and a row past the end is
 * ignored. Close comes last, since its summary lists each line that is not Done as a failure.
 */
#include "progress_board.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vantrel::cli {

namespace {

constexpr int kBarWidth = 20;

// "3 / 8 (37%)" or "3 / 8 (37%), Done": the count before and after "/".
void ReadCount(const std::string &text, int &done, int &total) {
  char *end = nullptr;
  const long d = std::strtol(text.c_str(), &end, 10);
  // Text that does not start with a number, such as an empty one, leaves the earlier count alone.
  if (end == text.c_str()) return;
  done = static_cast<int>(d);
  const auto slash = text.find(" / ");
  if (slash != std::string::npos) total = std::atoi(text.c_str() + slash + 3);
}

// A row that wraps would break the redraw, which counts one line per row:
// rows are cut to the terminal's width, counting UTF-8 characters.
std::string FitWidth(const std::string &text, std::size_t columns) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // Three- and four-byte characters count as two columns. With 5 columns and three three-byte
    // characters, the sums are 2, 4 and 6, so the cut falls at byte 6, between characters.
    const std::size_t wide = len >= 3 ? 2 : 1;
    if (used + wide > columns) return text.substr(0, i);
    used += wide;
    i += len;
  }
  return text;
}

std::size_t TerminalColumns(std::FILE *out) {
  winsize size{};
  // One column less than the terminal has, so a full row stays clear of the last column; 79 stands
  // in when no usable size can be read.
  if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1u;
  return 79;
}

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

ProgressBoard::ProgressBoard(std::vector<std::string> addresses, std::FILE *out, bool terminal)
    : out_(out), terminal_(terminal), columns_(terminal ? TerminalColumns(out) : 0) {
  for (auto &a : addresses) {
    Line line;
    line.address = std::move(a);
    lines_.push_back(std::move(line));
  }
}

void ProgressBoard::SetName(std::size_t row, const std::string &name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  lines_[row].name = name;
  Draw();
}

void ProgressBoard::SetProgress(std::size_t row, const std::string &text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  Line &line = lines_[row];
  // Only a waiting row starts running here: a late report must not turn a finished row back.
  if (line.state == Line::State::Waiting) line.state = Line::State::Running;
  line.progress = text.substr(0, text.find(','));
  ReadCount(text, line.done, line.total);
  Draw();
}

void ProgressBoard::Finish(std::size_t row, bool ok, const std::string &reason) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  Line &line = lines_[row];
  line.state = ok ? Line::State::Done : Line::State::Failed;
  line.reason = reason;
  if (terminal_) {
    Draw();
  } else {
    std::fprintf(out_, "%s\n", Render(line).c_str());
    std::fflush(out_);
  }
}

std::size_t ProgressBoard::DoneCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [](const Line &l) { return l.state == Line::State::Done; }));
}

std::string ProgressBoard::Render(const Line &line) const {
  std::string text = Pad(line.address, 22) + " " + Pad(line.name.empty() ? "-" : line.name, 24);
  std::string bar(kBarWidth, '.');
  int filled = 0;
  if (line.state == Line::State::Done) {
    filled = kBarWidth;
  } else if (line.total > 0) {
    // For "3 / 8" this gives 4 * 20 / 8 = 10 marks. "8 / 8" would give 22, past the end of bar, so
    // the fill below depends on the clamp.
    filled = std::clamp((line.done + 1) * kBarWidth / line.total, 0, kBarWidth);
  }
  std::fill(bar.begin(), bar.begin() + filled, '#');
  text += " [" + bar + "] " + Pad(line.progress, 18) + " ";
  switch (line.state) {
    case Line::State::Waiting:
      text += "waiting";
      break;
    case Line::State::Running:
      text += "sending";
      break;
    case Line::State::Done:
      text += "done";
      break;
    case Line::State::Failed:
      text += "failed: " + line.reason;
      break;
  }
  return text;
}

// Callers hold lock_ already; it must not be taken here again, as std::mutex is not recursive.
void ProgressBoard::Draw() {
  if (!terminal_) return;
  // Back to the table's first row, then each row rewritten and cleared to
  // the line's end.
  if (drawn_) std::fprintf(out_, "\x1b[%zuA", lines_.size());
  for (const Line &line : lines_) {
    std::fprintf(out_, "\r%s\x1b[K\n", FitWidth(Render(line), columns_).c_str());
  }
  std::fflush(out_);
  drawn_ = true;
}

std::string ProgressBoard::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  Draw();
  // Counted here instead of through DoneCount, which takes lock_ itself.
  std::size_t done = 0;
  std::string failures;
  for (const Line &line : lines_) {
    if (line.state == Line::State::Done) {
      ++done;
    } else {
      failures += "; " + line.address + ": " +
                  (line.reason.empty() ? std::string("did not finish") : line.reason);
    }
  }
  std::string summary = std::to_string(done) + " of " + std::to_string(lines_.size()) +
                        " scales done" + failures;
  std::fprintf(out_, "%s\n", summary.c_str());
  std::fflush(out_);
  return summary;
}

}  // namespace vantrel::cli
