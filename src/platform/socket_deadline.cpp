// The bounded waits of a socket whose link's call has a deadline, the same
// on every platform; only the single wait and the send that does not wait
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

IoResult Socket::BoundedReceive(char *data, std::size_t size) {
  for (;;) {
    const Readiness ready = WaitBounded(false, receiveTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
    IoResult got = ReceiveNow(data, size);
    if (got.status != IoResult::Status::TimedOut) return got;
  }
}

IoResult Socket::BoundedSend(const char *data, std::size_t size) {
  for (;;) {
    const Readiness ready = WaitBounded(true, sendTimeoutMs_);
    if (ready == Readiness::TimedOut) return {IoResult::Status::TimedOut, 0};
    if (ready == Readiness::Failed) return {IoResult::Status::Failed, 0};
    IoResult sent = SendNow(data, size);
    if (sent.status != IoResult::Status::TimedOut) return sent;
  }
}

}  // namespace vantrel::platform
