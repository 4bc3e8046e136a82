#include "run/run_cancel.h"

#include <mutex>
#include <set>
#include <utility>

namespace vantrel {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<RunCancel *> runs;
};

Registry &TheRuns() {
  static Registry registry;
  return registry;
}

}  // namespace

RunCancel::RunCancel(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {
  Registry &r = TheRuns();
  std::lock_guard lock(r.mutex);
  r.runs.insert(this);
}

RunCancel::~RunCancel() {
  Registry &r = TheRuns();
  std::lock_guard lock(r.mutex);
  r.runs.erase(this);
}

void RunCancel::CancelAll() {
  Registry &r = TheRuns();
  std::lock_guard lock(r.mutex);
  for (RunCancel *run : r.runs) {
    run->cancelled_.store(true);
    if (run->onCancel_) run->onCancel_();
  }
}

}  // namespace vantrel
