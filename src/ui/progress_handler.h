// The host's progress handler: while one is set, window runs report through
// it on the calling thread instead of showing a window.
#pragma once

#include "vantrel/vantrel.h"

namespace vantrel {

struct ProgressHandlerSlot {
  KQ_ProgressHandler handler = nullptr;
  void *user = nullptr;
};

void SetProgressHandler(KQ_ProgressHandler handler, void *user);
ProgressHandlerSlot CurrentProgressHandler();

}  // namespace vantrel
