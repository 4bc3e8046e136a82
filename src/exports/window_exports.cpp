#include "exports/guard.h"
#include "ui/progress_handler.h"

using namespace vantrel;

extern "C" {

VANTREL_API int KQ_SetProgressHandler(KQ_ProgressHandler handler, void *user) {
  return Guarded(0, [&] {
    SetProgressHandler(handler, user);
    return 1;
  });
}

}  // extern "C"
