#include "exports/guard.h"
#include "links/serial_client.h"

using namespace vantrel;

namespace {

SerialOptions Options(int baudRate, int stopBits, int parity, int byteSize, int readTimeoutMs,
                      int writeTimeoutMs, int inQueueSize, int outQueueSize) {
  return SerialOptions{{baudRate, stopBits, parity, byteSize, inQueueSize, outQueueSize},
                       readTimeoutMs,
                       writeTimeoutMs};
}

}  // namespace

extern "C" {

// Driver queue sizes have no counterpart in termios: there they are accepted
// and not used.
VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenSerialPort(int port, int baudRate, int stopBits,
                                                    int parity, int byteSize, int readTimeoutMs,
                                                    int writeTimeoutMs, int inQueueSize,
                                                    int outQueueSize) {
  return Guarded<KQ_Link *>(nullptr, [&] {
    const auto options = Options(baudRate, stopBits, parity, byteSize, readTimeoutMs,
                                 writeTimeoutMs, inQueueSize, outQueueSize);
    return ToHandle(CSerialClient::OpenPort(port, options).release());
  });
}

VANTREL_API KQ_Link *VANTREL_CALL KQ_OpenSerialDevice(const char *path, int baudRate, int stopBits,
                                                      int parity, int byteSize, int readTimeoutMs,
                                                      int writeTimeoutMs, int inQueueSize,
                                                      int outQueueSize) {
  return Guarded<KQ_Link *>(nullptr, [&]() -> KQ_Link * {
    if (!path) return nullptr;
    const auto options = Options(baudRate, stopBits, parity, byteSize, readTimeoutMs,
                                 writeTimeoutMs, inQueueSize, outQueueSize);
    return ToHandle(CSerialClient::Open(path, options).release());
  });
}

}  // extern "C"
