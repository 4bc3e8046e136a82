#include "exports/guard.h"
#include "exports/text_out.h"
#include "links/discovery_list.h"
#include "links/discovery_search.h"
#include "links/tcp_listen.h"

using namespace vantrel;

extern "C" {

VANTREL_API int VANTREL_CALL KQ_FindDeviceUDP(int queryPort, int localPort, int timeoutMs) {
  return Guarded(0, [&] { return FindDevicesUdp(queryPort, localPort, timeoutMs); });
}

VANTREL_API int VANTREL_CALL KQ_FindFirstDeviceUDP(void) {
  return Guarded(0, [&] { return static_cast<int>(TheDiscoveryList().Rewind()); });
}

VANTREL_API int VANTREL_CALL KQ_FindNextDeviceUDP(char *buffer, unsigned int maxChars) {
  return Guarded(0, [&] {
    // Without a buffer there is nowhere to put the text; the cursor stays.
    if (!buffer) return 0;
    const std::string *text = TheDiscoveryList().Next();
    if (!text) return 0;
    CopyTextOut(*text, buffer, maxChars);
    return 1;
  });
}

VANTREL_API int VANTREL_CALL KQ_FindDeviceTCP(int listenPort) {
  return Guarded(0, [&] { return StartTcpListening(listenPort); });
}

VANTREL_API KQ_Link *VANTREL_CALL KQ_FindNextDeviceTCP(int timeoutMs, int reserved1, int bufferSize,
                                                       int reserved2) {
  (void)reserved1;
  (void)reserved2;
  return Guarded<KQ_Link *>(nullptr,
                            [&] { return ToHandle(AcceptTcpLink(timeoutMs, bufferSize)); });
}

VANTREL_API int VANTREL_CALL KQ_EndFindDeviceTCP(void) {
  return Guarded(-1, [&] { return EndTcpListening(); });
}

}  // extern "C"
