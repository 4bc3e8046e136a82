// The live table of a run over many scales, drawn on standard error: one
// row per scale with its address, a progress bar and count, its state and
// the reason when it failed, and its name when the terminal is wide enough.
// On a terminal the table is redrawn in place and never taller than the
// screen (the rows that matter most, failed first, and a line for the
// rest), so nothing of it is left behind in the scrollback; each row fits
// the width. Elsewhere each finished scale is one plain line. A run over
// one scale on a terminal is a single progress line. The summary after the
// table gives every failure with its whole reason.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::cli {

class ProgressBoard {
 public:
  // columns and rows: the terminal's size, 0 to ask the terminal of out.
  ProgressBoard(std::vector<std::string> addresses, std::FILE *out, bool terminal,
                std::size_t columns = 0, std::size_t rows = 0);

  void SetName(std::size_t row, const std::string &name);
  // The library's progress text ("3 / 8 (37%)", "12"): only its counts are
  // taken, never its words.
  void SetProgress(std::size_t row, const std::string &libraryText);
  // What the scale's row is doing now ("sending", "reading", "verifying").
  void SetActivity(std::size_t row, const std::string &activity);
  void Finish(std::size_t row, bool ok, const std::string &reason);
  // Draws the final state and, for many scales, the summary; returns the
  // summary's first line.
  std::string Close();

  std::size_t DoneCount() const;

 private:
  struct Line {
    std::string address, name, activity = "waiting";
    long long done = -1, total = 0;  // done -1: no count yet
    enum class State { Waiting, Running, Done, Failed } state = State::Waiting;
    std::string reason;
  };
  struct Layout {
    std::size_t address = 0;
    bool bar = false, count = false, name = false;
  };
  void Draw();
  std::vector<std::size_t> Shown() const;
  Layout LayoutFor(std::size_t width) const;
  std::string Render(const Line &line, const Layout &layout, std::size_t width) const;
  std::string RenderSingle(const Line &line) const;

  mutable std::mutex lock_;
  std::vector<Line> lines_;
  std::FILE *out_;
  bool terminal_;
  std::size_t columns_;
  std::size_t height_;  // rows the table may take on the screen
  std::size_t drawn_ = 0;
};

}  // namespace vantrel::cli
