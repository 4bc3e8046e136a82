#include "exports/guard.h"
#include "links/file_client.h"

using namespace vantrel;

extern "C" {

VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenFile(const char *answerFile, const char *scriptFile) {
  return Guarded<KQ_Link *>(
      nullptr, [&] { return ToHandle(OpenFileLink(answerFile, scriptFile).release()); });
}

}  // extern "C"
