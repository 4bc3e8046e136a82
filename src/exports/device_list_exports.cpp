#include "exports/guard.h"
#include "links/device_list.h"
#include "tables/link_lifecycle.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_AddDevice(KQ_Link *link) {
  return Guarded(0, [&] { return TheDeviceList().Add(FromHandle(link)) ? 1 : 0; });
}
VANTREL_API int VANTREL_CALL KQ_AddDevice_NoCheck(KQ_Link *link) {
  return Guarded(0, [&] {
    TheDeviceList().AddUnchecked(FromHandle(link));
    return 1;
  });
}
VANTREL_API int VANTREL_CALL KQ_DeviceCount(void) {
  return Guarded(0, [] { return TheDeviceList().Count(); });
}
// Which closing exchange ran on the calling thread is chance: none of
// them may leave its error there.
VANTREL_API void VANTREL_CALL KQ_FreeDevice(void) {
  GuardedVoid([] {
    const int before = platform::LastSocketError();
    CloseDeviceList();
    platform::SetLastSocketError(before);
  });
}
VANTREL_API int VANTREL_CALL KQ_ResetDevice(void) {
  return Guarded(0, [] {
    TheDeviceList().Reset();
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_GetDeviceResult(int index) {
  // An exception gives -1 here but 0 in KQ_GetDeviceError.
  return Guarded(-1, [&] { return TheDeviceList().Outcome(index).result; });
}
VANTREL_API int VANTREL_CALL KQ_GetDeviceError(int index) {
  return Guarded(0, [&] { return TheDeviceList().Outcome(index).error; });
}

}  // extern "C"
