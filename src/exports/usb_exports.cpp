#include "exports/guard.h"
#include "links/usb_client.h"

using namespace vantrel;

extern "C" {

VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenUsb(int vendorId, int productId, int inEndpoint,
                                             int outEndpoint, int timeoutMs, int bufferSize) {
  return Guarded<KQ_Link *>(nullptr, [&] {
    const UsbOptions options{vendorId, productId, inEndpoint, outEndpoint, timeoutMs, bufferSize};
    return ToHandle(CUsbClient::Open(options).release());
  });
}

}  // extern "C"
