/*
 * Keeps one process-wide string-mode text, converts files with it, and moves string-mode data
 * between files and scales. KQs_String_Init empties the text, so it comes before the first
 * KQs_String_Add_PLU of a fresh run. The transfer calls are handed only paths and addresses, not
 * the text.
 */
#include "batch/string_mode.h"
#include "batch/string_mode_scale.h"
#include "exports/guard.h"

using namespace vantrel;

// An internal failure (out of memory) is reported as 0, which no other
// path returns.
extern "C" {

VANTREL_API int VANTREL_CALL KQs_String_Init(void) {
  return Guarded(0, [] {
    TheStringModeText().clear();
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQs_String_Add_PLU(const char *path) {
  // The converter's own result goes to the host unchanged; 0 is added here for exceptions.
  return Guarded(0, [&] { return ConvertFile(path, TheStringModeText()); });
}

VANTREL_API int VANTREL_CALL KQs_ToScale_Device_PLU(const char *path, const char *address) {
  return Guarded(0, [&] { return StringModeToScale(path, address); });
}

VANTREL_API int VANTREL_CALL KQs_ToScale_Device_List_PLU(const char *path, const char *listPath,
                                            const char * /*reserved*/) {
  // The third argument is accepted but has no effect.
  return Guarded(0, [&] { return StringModeToScaleList(path, listPath); });
}

VANTREL_API int VANTREL_CALL KQs_FromScale_Device_PLU(const char *address, const char *outputPath) {
  return Guarded(0, [&] { return StringModeFromScale(address, outputPath); });
}

VANTREL_API int VANTREL_CALL KQs_FromScale_Device_Report(const char * /*address*/,
                                            const char * /*outputPath*/) {
  return 1;
}

}  // extern "C"
