// The live table of a run over many scales, drawn on standard error: one
// row per scale with its address, name, a progress bar with the count, and
// the result with the reason when it failed. On a terminal the table is
// redrawn in place; otherwise each finished scale is one plain line.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::cli {

class ProgressBoard {
 public:
  ProgressBoard(std::vector<std::string> addresses, std::FILE *out, bool terminal);

  void SetName(std::size_t row, const std::string &name);
  // The library's progress text ("3 / 8 (37%)"); done and total are read
  // from it for the bar.
  void SetProgress(std::size_t row, const std::string &text);
  void Finish(std::size_t row, bool ok, const std::string &reason);
  // Draws the final state and the summary line; returns the summary.
  std::string Close();

  std::size_t DoneCount() const;

 private:
  struct Line {
    std::string address, name, progress;
    int done = 0, total = 0;
    enum class State { Waiting, Running, Done, Failed } state = State::Waiting;
    std::string reason;
  };
  void Draw();
  std::string Render(const Line &line) const;

  mutable std::mutex lock_;
  std::vector<Line> lines_;
  std::FILE *out_;
  bool terminal_;
  std::size_t columns_;
  bool drawn_ = false;
};

}  // namespace vantrel::cli
