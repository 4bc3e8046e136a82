/*
 * Converts text between GB2312 and UTF-8 for the host, returning the converter's own result, or 0
 * on an exception.
 */
#include "exports/guard.h"
#include "protocol/code_page_text.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_GB2312toUTF8(const char *src, char *dst) {
  return Guarded(0, [&] { return Gb2312ToUtf8(src, dst); });
}
VANTREL_API int VANTREL_CALL KQ_UTF8toGB2312(const char *src, char *dst) {
  return Guarded(0, [&] { return Utf8ToGb2312(src, dst); });
}

}  // extern "C"
