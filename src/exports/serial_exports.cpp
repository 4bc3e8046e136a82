#include "exports/guard.h"
#include "links/serial_client.h"
#include "platform/serial_port.h"

using namespace vantrel;

namespace {

KQ_Link *OpenSerial(const std::string &path, int baudRate, int stopBits, int parity, int byteSize,
                    int readTimeoutMs, int writeTimeoutMs) {
  const SerialOptions options{{baudRate, stopBits, parity, byteSize}, readTimeoutMs, writeTimeoutMs};
  return ToHandle(CSerialClient::Open(path, options).release());
}

}  // namespace

extern "C" {

// The driver queue sizes are a recommendation on the original platform and
// have no counterpart here; they are accepted and not used.
VANTREL_API KQ_Link *KQ_OpenSerialPort(int port, int baudRate, int stopBits, int parity,
                                       int byteSize, int readTimeoutMs, int writeTimeoutMs,
                                       int /*inQueueSize*/, int /*outQueueSize*/) {
  return Guarded<KQ_Link *>(nullptr, [&] {
    return OpenSerial(platform::SerialPortPath(port), baudRate, stopBits, parity, byteSize,
                      readTimeoutMs, writeTimeoutMs);
  });
}

VANTREL_API KQ_Link *KQ_OpenSerialDevice(const char *path, int baudRate, int stopBits,
                                         int parity, int byteSize, int readTimeoutMs,
                                         int writeTimeoutMs, int /*inQueueSize*/,
                                         int /*outQueueSize*/) {
  return Guarded<KQ_Link *>(nullptr, [&]() -> KQ_Link * {
    if (!path) return nullptr;
    return OpenSerial(path, baudRate, stopBits, parity, byteSize, readTimeoutMs, writeTimeoutMs);
  });
}

}  // extern "C"
