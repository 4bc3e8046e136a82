#include "ui/progress_handler.h"

#include <mutex>

namespace vantrel {

namespace {

// The host's handler, set from any thread and read by every transfer thread.
struct HandlerState {
  std::mutex lock;
  ProgressHandlerSlot slot;
};

HandlerState &TheProgressHandler() {
  static HandlerState state;
  return state;
}

}  // namespace

void SetProgressHandler(KQ_ProgressHandler handler, void *user) {
  HandlerState &state = TheProgressHandler();
  std::lock_guard<std::mutex> lock(state.lock);
  state.slot = {handler, handler ? user : nullptr};
}

ProgressHandlerSlot CurrentProgressHandler() {
  HandlerState &state = TheProgressHandler();
  std::lock_guard<std::mutex> lock(state.lock);
  return state.slot;
}

}  // namespace vantrel
