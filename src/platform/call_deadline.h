// When the host's current call on a link must be over, and whether the
// window run that holds the link was cancelled. Everything that waits
// inside the call asks it how long it may wait, so the call ends by its
// deadline however many waits it makes, and a cancel from another thread
// is seen within one short slice.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace vantrel::platform {

class CallDeadline {
 public:
  static constexpr int32_t kNoLimit = -1;
  // While a cancel can come, no single wait is longer than this.
  static constexpr int32_t kCancelSliceMs = 50;

  // A new call: it ends ms from now (0: no end of its own), and at once
  // when *cancelled turns true. Only the link's own thread arms it; the
  // flag alone is written from elsewhere.
  void Arm(int32_t ms, const std::atomic<bool> *cancelled = nullptr) {
    endsAtMs_ = ms > 0 ? MonotonicMs() + ms : 0;
    cancelled_ = cancelled;
  }
  // Ends the call at atMs if that comes before its own end.
  void Tighten(int64_t atMs) {
    if (endsAtMs_ == 0 || atMs < endsAtMs_) endsAtMs_ = atMs;
  }
  // Whether anything bounds the call: waits then go through WaitMs.
  bool Limits() const { return endsAtMs_ != 0 || cancelled_ != nullptr; }
  bool Passed() const { return Limits() && WaitMs(kNoLimit) == 0; }

  // How long the next wait may last, for one that would wait wantedMs on
  // its own (0 or less: no limit of its own): 0 once the call is over,
  // kNoLimit when nothing bounds the wait.
  int32_t WaitMs(int32_t wantedMs) const {
    const int32_t left = TimeLeftMs(wantedMs);
    if (!cancelled_ || left == 0) return left;
    return left == kNoLimit ? kCancelSliceMs : std::min(left, kCancelSliceMs);
  }
  // The same without the slices: for a wait that cannot be resumed once
  // cut short (a serial write, a USB transfer), which then sees a cancel
  // only when it ends.
  int32_t TimeLeftMs(int32_t wantedMs) const {
    if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) return 0;
    int64_t wait = wantedMs > 0 ? wantedMs : INT64_MAX;
    if (endsAtMs_ != 0) wait = std::min(wait, std::max<int64_t>(0, endsAtMs_ - MonotonicMs()));
    return wait == INT64_MAX ? kNoLimit : static_cast<int32_t>(wait);
  }
  // Sleeps ms, or less when the call ends first; false then.
  bool Sleep(int32_t ms) const {
    const int64_t until = MonotonicMs() + ms;
    for (;;) {
      const int64_t left = until - MonotonicMs();
      if (left <= 0) return true;
      const int32_t wait = WaitMs(static_cast<int32_t>(left));
      if (wait == 0) return false;
      SleepMs(wait);
    }
  }

 private:
  int64_t endsAtMs_ = 0;  // monotonic ms; 0 for none
  const std::atomic<bool> *cancelled_ = nullptr;
};

}  // namespace vantrel::platform
