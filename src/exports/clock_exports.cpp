#include "exports/guard.h"
#include "tables/clock.h"
#include "tables/password.h"
#include "tables/rw_values.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_InitTime(TimeRecord *time) {
  return Guarded(0, [&] {
    // A null record is skipped and still counts as done.
    if (time) InitTime(*time);
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetTime(KQ_Link *link, const TimeRecord *time) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && time && DownloadTime(*client, *time) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetTime(KQ_Link *link, TimeRecord *time) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && time && UploadTime(*client, *time) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetRWSpec(KQ_Link *link, int number, int value) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && DownloadRWSpec(*client, number, value) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetRWSpec(KQ_Link *link, int number, int *value) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && value && UploadRWSpec(*client, number, *value) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetRWText(KQ_Link *link, int number, const char *text) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && text && DownloadRWText(*client, number, text) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetRWText(KQ_Link *link, int number, char *text) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && text && UploadRWText(*client, number, text) ? 1 : 0;
  });
}

VANTREL_API int VANTREL_CALL KQ_SetPassword(KQ_Link *link, int number, int password) {
  return Guarded(0, [&] {
    CClient *client = UsableLink(link);
    return client && DownloadPassword(*client, number, password) ? 1 : 0;
  });
}

}  // extern "C"
