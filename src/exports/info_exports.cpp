#include "exports/guard.h"
#include "tables/info.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_InitInfo(InfoRecord *record) {
  return Guarded(0, [&] {
    // A null record is skipped and still gives 1.
    if (record) InitInfo(*record);
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetInfo(KQ_Link *link, const InfoRecord *record) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && record && DownloadInfo(*client, *record) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetInfo(KQ_Link *link, InfoRecord *record) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && record && UploadInfo(*client, *record) ? 1 : 0;
  });
}

}  // extern "C"
