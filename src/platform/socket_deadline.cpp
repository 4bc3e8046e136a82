// What a socket does the same on every platform: the bounded waits of a
// socket whose link's call has a deadline, and keeping the time-outs set.
// Only the single wait, the send that does not wait and the socket option
// are the platform's own.
#include "platform/socket.h"

namespace vantrel::platform {

namespace {
// For a wait that nothing bounds but a cancel that may come: long enough to
// be no bound at all.
constexpr int32_t kLongestWaitMs = INT32_MAX;
}  // namespace

Readiness Socket::WaitBounded(bool forWrite, int32_t optionMs) {
  const int64_t start = MonotonicMs();
  for (;;) {
    int32_t own = 0;
    if (optionMs > 0) {
      const int64_t spent = MonotonicMs() - start;
      if (spent >= optionMs) {
        SetLastSocketError(TimedOutError());
        return Readiness::TimedOut;
      }
      own = static_cast<int32_t>(optionMs - spent);
    }
    const int32_t wait = deadline_->WaitMs(own);
    if (wait == 0) {
      SetLastSocketError(TimedOutError());
      return Readiness::TimedOut;
    }
    const Readiness ready = WaitOnce(forWrite, wait == CallDeadline::kNoLimit ? kLongestWaitMs : wait);
    if (ready != Readiness::TimedOut) return ready;
  }
}

// What can move at once moves without a wait, so a transfer in full flow
// costs one call a piece as without a deadline.
IoResult Socket::BoundedMove(bool forWrite, void *data, std::size_t size) {
  for (;;) {
    IoResult moved = forWrite ? SendNow(static_cast<const char *>(data), size)
                              : ReceiveNow(static_cast<char *>(data), size);
    if (moved.status != IoResult::Status::TimedOut) return moved;
    const Readiness ready = WaitBounded(forWrite, forWrite ? sendTimeoutMs_ : receiveTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
  }
}

// Kept as well as set: the waits a deadline cuts into slices count against
// them, and not every Winsock (Wine's among them) ends a blocking call when
// the option's time has passed, so each call there also waits for
// readiness first, for at most that time.
bool Socket::SetReceiveTimeout(int32_t ms) {
  if (!SetTimeoutOption(false, ms)) return false;
  receiveTimeoutMs_ = ms;
  return true;
}

bool Socket::SetSendTimeout(int32_t ms) {
  if (!SetTimeoutOption(true, ms)) return false;
  sendTimeoutMs_ = ms;
  return true;
}

}  // namespace vantrel::platform
