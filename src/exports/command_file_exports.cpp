#include "batch/command_file_list.h"
#include "batch/command_file_run.h"
#include "batch/command_file_text.h"
#include "exports/guard.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL Vantrel_TxDevice(const char *address, const char *file) {
  return GuardedCall(
      1, [&] { return DownloadCommandFileToDevice(address, file, TheCommandFileText()); },
      [](int result) { return result == 0; });
}

VANTREL_API int VANTREL_CALL Vantrel_TxList(const char *list, const char *file) {
  return GuardedCall(
      1, [&] { return DownloadCommandFileToList(list, file, TheCommandFileText()); },
      [](int result) { return result == 0; });
}

VANTREL_API int VANTREL_CALL StringFormat_Test(const char *reserved1, const char *reserved2) {
  (void)reserved1;
  (void)reserved2;
  return Guarded(0, [&] { return WriteCommandFileTest(TheCommandFileText()); });
}

// There is no return value, so an exception is dropped without a sign.
VANTREL_API void VANTREL_CALL StringFormat_Clear(void) {
  GuardedVoid([&] { TheCommandFileText().clear(); });
}

VANTREL_API int VANTREL_CALL KQ_SetSF_Window(void *parentWindow, int autoClose) {
  return Guarded(
      0, [&] { return DownloadCommandFileWindow(TheCommandFileText(), parentWindow, autoClose); });
}

}  // extern "C"
