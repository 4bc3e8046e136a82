// The window runs going on in the process, so that a host can end them
// from any thread (KQ_CancelWindowRun). A run holds one for its life; its
// rows' links are armed with the flag, and their waits end soon after it
// is raised.
#pragma once

#include <atomic>
#include <functional>

namespace vantrel {

class RunCancel {
 public:
  // onCancel runs on the cancelling thread, under the registry's lock, so
  // it may not call back into the registry; the run uses it to wake its
  // window.
  explicit RunCancel(std::function<void()> onCancel = {});
  ~RunCancel();
  RunCancel(const RunCancel &) = delete;
  RunCancel &operator=(const RunCancel &) = delete;

  const std::atomic<bool> &Flag() const { return cancelled_; }
  bool Cancelled() const { return cancelled_.load(); }

  // Cancels every run that is registered now; a run that starts later is
  // not touched.
  static void CancelAll();

 private:
  std::atomic<bool> cancelled_{false};
  std::function<void()> onCancel_;
};

}  // namespace vantrel
