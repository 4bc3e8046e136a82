/*
 * Starts three simulator processes, spreads their addresses over the rows of one device list, and
 * judges the text a progress view shows for each row. The constructor connects the rows in
 * ascending order, so an index into addresses_ is also the row number that CheckCells takes.
 */
#include "eighteen_scales.h"

#include <regex>
#include <stdexcept>

#include "vantrel/vantrel.h"

namespace vantrel::test {

EighteenScales::EighteenScales()
    : counters_({"--count", "15", "--name", "Counter"}),
      closing_({"--count", "2", "--name", "Closing", "--close-after", "3"}),
      stalled_({"--name", "Stalled", "--stall-after", "4"}) {
  for (int row = 0, counter = 0; row < kRows; ++row) {
    // The counter advances only for ordinary rows, so the 15 counter scales fill the gaps: row 6
    // takes scale 6, row 8 takes scale 7, row 13 takes scale 11 and row 16 takes scale 14.
    addresses_.push_back(row == 7    ? closing_.Address(0)
                         : row == 17 ? closing_.Address(1)
                         : row == kStalled
                             ? stalled_.Address()
                             : counters_.Address(static_cast<std::size_t>(counter++)));
    const int timeoutMs = row == kStalled ? kStalledTimeoutMs : 1000;
    KQ_Link *link = KQ_Connect(addresses_.back().c_str(), 2000, timeoutMs, 0, 1024, 0);
    if (!link) throw std::runtime_error("no link to " + addresses_.back());
    KQ_AddDevice(link);
  }
}

std::string EighteenScales::CheckCells(int row, const std::string &cells) const {
  // A closing scale may be gone before its name is read; then its row
  // shows the address it was given and no name, as always.
  const std::string name = Closes(row) ? "" : row == kStalled ? "Stalled-SIM-" : "Counter-SIM-";
  const std::string start = addresses_[static_cast<std::size_t>(row)] + "|" + name;
  if (!cells.starts_with(start)) return "does not start with " + start;
  // Progress is whatever follows the last bar, so the rest of the name after the checked prefix
  // may be anything.
  const std::string progress = cells.substr(cells.rfind('|') + 1);
  static const std::regex closed(R"(^(\d / 8 \(\d+%\), )?Netowrk error$)");
  const bool right = Closes(row)       ? std::regex_match(progress, closed)
                     : row == kStalled ? progress == "8 / 8 (100%), Netowrk error"
                                       : progress == "8 / 8 (100%), Done";
  return right ? std::string() : "progress " + progress;
}

}  // namespace vantrel::test
