// Eighteen simulated scales for the tests of the progress windows, each
// connected and in the device list: rows 7 and 17 close their connection
// as the run starts, row 12 stops answering once its information was read
// (so a download to it goes out whole and is never confirmed: the row runs
// for its link's time-out of kStalledTimeoutMs, then fails), the others are
// well. What each row's cells must read after a download of 8 records is
// told here, for the GTK and the Win32 view alike.
#pragma once

#include <string>
#include <vector>

#include "sim_process.h"

namespace vantrel::test {

class EighteenScales {
 public:
  static constexpr int kRows = 18;
  static constexpr int kStalled = 12;
  static constexpr int kStalledTimeoutMs = 1500;

  // Throws std::runtime_error when a scale cannot be connected.
  EighteenScales();

  static bool Closes(int row) { return row == 7 || row == 17; }
  static bool Fails(int row) { return Closes(row) || row == kStalled; }
  static std::vector<int> ClosingRows() { return {7, 17}; }
  // Empty when the row's cells, "address|name|progress", read as they
  // must; else what is wrong with them.
  std::string CheckCells(int row, const std::string &cells) const;

 private:
  SimProcess counters_;
  SimProcess closing_;
  SimProcess stalled_;
  std::vector<std::string> addresses_;
};

}  // namespace vantrel::test
