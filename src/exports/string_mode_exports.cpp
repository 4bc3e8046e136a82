#include "batch/string_mode.h"
#include "batch/string_mode_scale.h"
#include "exports/guard.h"

using namespace vantrel;

// An internal failure (out of memory) is reported as 0, which no other
// path returns; a negative result is a failure too.
namespace {

template <typename F>
int StringModeCall(F &&body) {
  return GuardedCall(0, std::forward<F>(body), [](int result) { return result == kStringOk; });
}

}  // namespace

extern "C" {

VANTREL_API int VANTREL_CALL KQs_String_Init(void) {
  return Guarded(0, [] {
    TheStringModeText().clear();
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQs_String_Add_PLU(const char *path) {
  return StringModeCall([&] { return ConvertFile(path, TheStringModeText()); });
}

VANTREL_API int VANTREL_CALL KQs_ToScale_Device_PLU(const char *path, const char *address) {
  return StringModeCall([&] { return StringModeToScale(path, address, TheStringModeText()); });
}

VANTREL_API int VANTREL_CALL KQs_ToScale_Device_List_PLU(const char *path, const char *listPath,
                                                         const char * /*reserved*/) {
  return StringModeCall([&] { return StringModeToScaleList(path, listPath, TheStringModeText()); });
}

VANTREL_API int VANTREL_CALL KQs_FromScale_Device_PLU(const char *address, const char *outputPath) {
  return StringModeCall(
      [&] { return StringModeFromScale(address, outputPath, TheStringModeText()); });
}

VANTREL_API int VANTREL_CALL KQs_FromScale_Device_Report(const char * /*address*/,
                                                         const char * /*outputPath*/) {
  return 1;
}

}  // extern "C"
