#include "line_reader.h"

namespace vantrel::sim {

bool LineReader::Next(std::string &line) {
  std::size_t lf = pending_.find('\n', scanned_);
  if (lf == std::string::npos) {
    scanned_ = pending_.size();
    // Drop consumed bytes only now and then, so a burst of short lines does
    // not move the buffer once per line.
    if (start_ > 0 && start_ == pending_.size()) {
      pending_.clear();
      start_ = scanned_ = 0;
    }
    return false;
  }
  std::size_t end = lf;
  if (end > start_ && pending_[end - 1] == '\r') --end;
  line.assign(pending_, start_, end - start_);
  start_ = scanned_ = lf + 1;
  if (start_ > (std::size_t{64} << 10)) {
    pending_.erase(0, start_);
    start_ = scanned_ = 0;
  }
  return true;
}

}  // namespace vantrel::sim
