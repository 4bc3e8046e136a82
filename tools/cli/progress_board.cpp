/*
 * Keeps one Line of state per scale and redraws the display from scratch after each change. The
 * public methods take lock_, update a line by its row index and call Draw, so they may be called
 * from several threads. Draw picks the rows with Shown, the columns with LayoutFor and the text
 * with Render, and remembers in drawn_ how far to move up next time. Off a terminal Draw does
 * nothing, and Finish prints plain lines instead. Close comes last, as it counts whatever is not
 * done by then as failed.
 */
#include "progress_board.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "terminal_text.h"

namespace vantrel::cli {

namespace {

constexpr std::size_t kBarWidth = 20;
constexpr std::size_t kNameWidth = 24;
constexpr std::size_t kStateRoom = 14;  // "failed: " and a few words

// Columns a UTF-8 text takes: CJK characters take two.
std::size_t Columns(const std::string &text) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    used += len >= 3 ? 2 : 1;
    i += len;
  }
  return used;
}

// A row that wraps would break the redraw, which counts one line per row:
// rows are cut to the width, "…" marking the cut.
std::string FitWidth(const std::string &text, std::size_t columns) {
  if (Columns(text) <= columns) return text;
  std::size_t used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const std::size_t wide = len >= 3 ? 2 : 1;
    if (used + wide + 1 > columns) return text.substr(0, i) + "\xE2\x80\xA6";
    used += wide;
    i += len;
  }
  return text;
}

std::string Pad(std::string text, std::size_t width) {
  const std::size_t used = Columns(text);
  if (used < width) text.append(width - used, ' ');
  return text;
}

// The counts of "3 / 8 (37%)" or "12"; the words the library adds after a
// comma are its own and never shown.
bool ReadCount(const std::string &text, long long &done, long long &total) {
  char *end = nullptr;
  const long long d = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  done = d;
  const auto slash = text.find(" / ");
  total = slash == std::string::npos ? 0 : std::atoll(text.c_str() + slash + 3);
  return true;
}

// Empty until a first count arrives, and the bare count while the total is unknown.
std::string CountText(long long done, long long total) {
  if (done < 0) return {};
  if (total <= 0) return std::to_string(done);
  return std::to_string(done) + " / " + std::to_string(total);
}

// Rounds down: 3 of 8 fills 3 * 20 / 8 = 7 of the 20 cells. The clamp keeps a count beyond its
// total from overfilling the bar, which would make the '.' length wrap around. With no total it
// stays empty until complete.
std::string Bar(long long done, long long total, bool complete) {
  std::size_t filled = 0;
  if (complete) {
    filled = kBarWidth;
  } else if (total > 0 && done > 0) {
    filled = static_cast<std::size_t>(std::clamp<long long>(
        done * static_cast<long long>(kBarWidth) / total, 0, static_cast<long long>(kBarWidth)));
  }
  // Appended piecewise: GCC 12 at -O3 takes "literal" + std::string for an
  // overlapping copy (-Wrestrict).
  std::string bar = "[";
  bar.append(filled, '#').append(kBarWidth - filled, '.') += ']';
  return bar;
}

}  // namespace

// The terminal is asked if either size is 0, and its answer then replaces both; 80 by 24 is used
// when it gives none. The size is taken once, so a later resize is not followed.
ProgressBoard::ProgressBoard(std::vector<std::string> addresses, std::FILE *out, bool terminal,
                             std::size_t columns, std::size_t rows)
    : out_(out), terminal_(terminal) {
  for (auto &a : addresses) {
    Line line;
    line.address = std::move(a);
    lines_.push_back(std::move(line));
  }
  if (terminal && (columns == 0 || rows == 0)) {
    winsize size{};
    const bool known = ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 1;
    columns = known ? size.ws_col : 80;
    rows = known && size.ws_row > 0 ? size.ws_row : 24;
  }
  // The last column and the last row stay free: a line that fills the
  // width makes some terminals wrap, and the cursor needs a row.
  columns_ = columns > 1 ? columns - 1 : 79;
  // At least 2, because Shown gives up one row to the line for the rest and must still have one
  // left for a scale.
  height_ = std::max<std::size_t>(rows > 1 ? rows - 1 : 23, 2);
}

// Takes the lock for the update and the redraw together, as the other setters do. Draw itself does
// not lock: the mutex is not recursive, so locking again there would hang. An unknown row is
// ignored.
void ProgressBoard::SetName(std::size_t row, const std::string &name) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  lines_[row].name = common::EscapedForTerminal(name);
  Draw();
}

void ProgressBoard::SetProgress(std::size_t row, const std::string &libraryText) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  Line &line = lines_[row];
  // Only a waiting row becomes running, so progress that arrives after Finish cannot reopen a
  // finished one.
  if (line.state == Line::State::Waiting) line.state = Line::State::Running;
  if (line.activity == "waiting") line.activity = "sending";
  // The result is not needed: when the text holds no count, the last one stays on the row.
  ReadCount(libraryText, line.done, line.total);
  Draw();
}

void ProgressBoard::SetActivity(std::size_t row, const std::string &activity) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  Line &line = lines_[row];
  if (line.state == Line::State::Waiting) line.state = Line::State::Running;
  line.activity = activity;
  Draw();
}

// Keeps the whole reason on the line. Render may cut it to the width, but Close prints it in full.
void ProgressBoard::Finish(std::size_t row, bool ok, const std::string &reason) {
  std::lock_guard<std::mutex> hold(lock_);
  if (row >= lines_.size()) return;
  Line &line = lines_[row];
  line.state = ok ? Line::State::Done : Line::State::Failed;
  line.reason = reason;
  if (terminal_) {
    // Off a terminal the line is printed once, with npos as the width so that nothing is dropped
    // or cut. A run over a single scale prints nothing here.
    Draw();
  } else if (lines_.size() > 1) {
    std::fprintf(out_, "%s\n",
                 Render(line, LayoutFor(std::string::npos), std::string::npos).c_str());
    std::fflush(out_);
  }
}

std::size_t ProgressBoard::DoneCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [](const Line &l) { return l.state == Line::State::Done; }));
}

// Measures all the lines, hidden ones too, so the columns do not shift when Shown picks other
// rows.
ProgressBoard::Layout ProgressBoard::LayoutFor(std::size_t width) const {
  Layout layout;
  std::size_t countWidth = 0;
  for (const Line &line : lines_) {
    layout.address = std::max(layout.address, Columns(line.address));
    countWidth = std::max(countWidth, CountText(line.done, line.total).size());
  }
  // The address and the state always; then the count, the bar and the name
  // as the width allows.
  std::size_t used = layout.address + 1 + kStateRoom;
  // Each part is charged with its trailing space. With a 12-column address and a width of 79: 12 +
  // 1 + 14 = 27, the count makes 35, the bar 58, and the name would make 83, so it is left out.
  auto fits = [&](std::size_t more) {
    if (width != std::string::npos && used + more > width) return false;
    used += more;
    return true;
  };
  layout.count = countWidth > 0 && fits(std::max<std::size_t>(countWidth, 7) + 1);
  layout.bar = fits(kBarWidth + 3);
  layout.name = fits(kNameWidth + 1);
  return layout;
}

// Joins the parts the layout allows, with the state last, so a long reason is what the final cut
// shortens.
std::string ProgressBoard::Render(const Line &line, const Layout &layout, std::size_t width) const {
  std::string text = Pad(line.address, layout.address) + " ";
  if (layout.bar) text += Bar(line.done, line.total, line.state == Line::State::Done) + " ";
  if (layout.count) {
    // Must use the same minimum of 7 and the same lines as LayoutFor, or the rows would outgrow
    // the room reckoned there.
    std::size_t countWidth = 7;
    for (const Line &l : lines_)
      countWidth = std::max(countWidth, CountText(l.done, l.total).size());
    text += Pad(CountText(line.done, line.total), countWidth) + " ";
  }
  if (layout.name)
    text += Pad(FitWidth(line.name.empty() ? "-" : line.name, kNameWidth), kNameWidth) + " ";
  switch (line.state) {
    case Line::State::Waiting:
      text += "waiting";
      break;
    case Line::State::Running:
      text += line.activity;
      break;
    case Line::State::Done:
      text += "done";
      break;
    case Line::State::Failed:
      text += "failed: " + line.reason;
      break;
  }
  return width == std::string::npos ? text : FitWidth(text, width);
}

// The form for a run over one scale, without address or name: 3 of 8 gives the bar, then "3 / 8
// (37%)" and the activity. The percentage needs a known total, which also keeps the division from
// hitting zero.
std::string ProgressBoard::RenderSingle(const Line &line) const {
  std::string text = Bar(line.done, line.total, line.state == Line::State::Done);
  const std::string count = CountText(line.done, line.total);
  if (!count.empty()) text += " " + count;
  if (line.total > 0 && line.done >= 0)
    text += " (" + std::to_string(line.done * 100 / line.total) + "%)";
  text += " " + (line.state == Line::State::Waiting ? std::string("connecting") : line.activity);
  return FitWidth(text, columns_);
}

// Returns indexes into lines_. When all the rows fit, they keep the order given.
std::vector<std::size_t> ProgressBoard::Shown() const {
  std::vector<std::size_t> all(lines_.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (lines_.size() <= height_) return all;
  // What needs the eye first: failures, then what is moving, then what
  // waits; finished rows only when there is room.
  auto rank = [&](std::size_t i) {
    switch (lines_[i].state) {
      case Line::State::Failed:
        return 0;
      case Line::State::Running:
        return 1;
      case Line::State::Waiting:
        return 2;
      case Line::State::Done:
        break;
    }
    return 3;
  };
  // Stable, so rows of equal rank stay in the order given instead of jumping about between
  // redraws.
  std::stable_sort(all.begin(), all.end(),
                   [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  // One row is kept for the "more" line: 50 scales at a height of 23 show 22 rows and that line.
  all.resize(height_ - 1);
  return all;
}

void ProgressBoard::Draw() {
  if (!terminal_) return;
  if (lines_.size() == 1) {
    std::fprintf(out_, "\r%s\x1b[K", RenderSingle(lines_[0]).c_str());
    std::fflush(out_);
    return;
  }
  // Back to the table's first row, then each row rewritten and cleared to
  // its end. The table always takes the same number of rows, all on the
  // screen, so going back up never reaches into the scrollback.
  if (drawn_) std::fprintf(out_, "\x1b[%zuA", drawn_);
  const Layout layout = LayoutFor(columns_);
  const std::vector<std::size_t> shown = Shown();
  std::string text;
  auto row = [&](const std::string &line) { text.append("\r").append(line).append("\x1b[K\n"); };
  for (std::size_t i : shown) row(Render(lines_[i], layout, columns_));
  std::size_t rows = shown.size();
  if (shown.size() < lines_.size()) {
    // These totals cover every scale, including those listed above, hence "in all".
    std::size_t done = 0, failed = 0, running = 0;
    for (const Line &l : lines_) {
      done += l.state == Line::State::Done;
      failed += l.state == Line::State::Failed;
      running += l.state == Line::State::Running;
    }
    std::string more = "\xE2\x80\xA6 ";
    more += std::to_string(lines_.size() - shown.size()) + " more (" + std::to_string(done) +
            " done, " + std::to_string(failed) + " failed, " + std::to_string(running) +
            " running in all)";
    row(FitWidth(more, columns_));
    ++rows;
  }
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  // Each row ended in a newline, so the cursor now stands exactly this many lines below the
  // table's first row.
  drawn_ = rows;
}

// With one scale, clears the line and returns an empty string. Otherwise every line that is not
// Done counts as failed, even one never started, which gets "did not finish". The string returned
// is just the first line, such as "6 of 8 scales done; 2 failed:", while the reasons go only to
// the output.
std::string ProgressBoard::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  if (lines_.size() == 1) {
    // The single line goes; the command itself says how it ended.
    if (terminal_) std::fprintf(out_, "\r\x1b[K");
    std::fflush(out_);
    return {};
  }
  Draw();
  std::size_t done = 0;
  std::string failures;
  std::size_t failed = 0;
  for (const Line &line : lines_) {
    if (line.state == Line::State::Done) {
      ++done;
      continue;
    }
    ++failed;
    failures += "\n  " + line.address + ": " +
                (line.reason.empty() ? std::string("did not finish") : line.reason);
  }
  std::string summary =
      std::to_string(done) + " of " + std::to_string(lines_.size()) + " scales done";
  if (failed) summary += "; " + std::to_string(failed) + " failed:";
  std::fprintf(out_, "%s%s\n", summary.c_str(), failures.c_str());
  std::fflush(out_);
  return summary;
}

}  // namespace vantrel::cli
