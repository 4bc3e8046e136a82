#include "batch/command_file_run.h"
#include "batch/command_file_text.h"
#include "exports/guard.h"

using namespace vantrel;

extern "C" {

VANTREL_API int Vantrel_TxDevice(const char *address, const char *file) {
  return Guarded(1, [&] { return SendCommandFileToDevice(address, file); });
}

VANTREL_API int StringFormat_Test(const char *reserved1, const char *reserved2) {
  (void)reserved1;
  (void)reserved2;
  return Guarded(0, [&] { return WriteCommandFileTest(); });
}

VANTREL_API void StringFormat_Clear(void) {
  GuardedVoid([&] { CommandFileText().clear(); });
}

}  // extern "C"
