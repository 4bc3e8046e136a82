#include "exports/guard.h"
#include "tables/font_bitmap.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_LoadFont(const char *path) {
  return Guarded(0, [&] { return LoadFont(path); });
}
VANTREL_API int VANTREL_CALL KQ_ClearFont(KQ_Link *link) {
  return Guarded(0, [&] { return ClearFont(FromHandle(link)); });
}
VANTREL_API int VANTREL_CALL KQ_SetFont(KQ_Link *link) {
  return Guarded(0, [&] { return DownloadFontTable(FromHandle(link), nullptr); });
}
VANTREL_API int VANTREL_CALL KQ_LoadBitmap(int slot, const char *path) {
  return Guarded(0, [&] { return LoadBitmap(slot, path); });
}
VANTREL_API int VANTREL_CALL KQ_ClearBitmap(KQ_Link *link, int n) {
  return Guarded(0, [&] { return ClearBitmap(FromHandle(link), n); });
}
VANTREL_API int VANTREL_CALL KQ_SetBitmap(KQ_Link *link) {
  return Guarded(0, [&] { return DownloadBitmapTable(FromHandle(link), nullptr); });
}

}  // extern "C"
