/*
 * Keeps the process-wide handler and its user pointer together as one mutex-guarded pair.
 */
#include "ui/progress_handler.h"

#include <mutex>

namespace vantrel {

namespace {
std::mutex handlerMutex;
ProgressHandlerSlot slot;
}  // namespace

void SetProgressHandler(KQ_ProgressHandler handler, void *user) {
  std::lock_guard<std::mutex> lock(handlerMutex);
  slot = {handler, handler ? user : nullptr};
}

ProgressHandlerSlot CurrentProgressHandler() {
  std::lock_guard<std::mutex> lock(handlerMutex);
  // Returned by copy, so a caller can use the pair without holding the lock.
  return slot;
}

}  // namespace vantrel
