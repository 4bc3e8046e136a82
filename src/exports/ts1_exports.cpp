/*
 * The shared macro supplies the TS1 exports except the upload, which is written out here beside a
 * variant that also clears. Both give 0 when the link is not usable.
 */
#include "exports/flat_exports.h"
#include "tables/ts1.h"

using namespace vantrel;

extern "C" {

VANTREL_FLAT_EXPORTS_BUT_GET(TS1, Ts1Record, Ts1Table())

VANTREL_API int VANTREL_CALL KQ_GetTS1(KQ_Link *link, int n) {
  return Guarded(0, [&] {
    CClient *usable = UsableLink(link);
    return usable ? UploadTs1(*usable, n, ArgForm::Unsigned) : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetTS1_Clear(KQ_Link *link) {
  return Guarded(0, [&] {
    CClient *usable = UsableLink(link);
    return usable ? UploadTs1AndClear(*usable, 0, ArgForm::Unsigned) : 0;
  });
}

}  // extern "C"
