// A scale on USB bulk endpoints, reached through the USB runtime bound at
// run time. Lines go out in transfers of at most the link's transfer size;
// received bytes are kept between calls, so a transfer carrying several lines
// serves several receives and a line cut by a time-out is completed later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/line_reader.h"
#include "links/usb_runtime.h"
#include "protocol/client.h"

namespace vantrel {

struct UsbOptions {
  int32_t vendorId;
  int32_t productId;
  int32_t inEndpoint;
  int32_t outEndpoint;
  int32_t timeoutMs;   // of every bulk transfer
  int32_t bufferSize;  // the largest single transfer; must be positive
};

class CUsbClient : public CClient, public LinkCapabilities {
 public:
  // The last device matching vendor and product id, with configuration 1
  // set and interface 0 claimed; null when there is no runtime, no such
  // device, or the device refuses.
  static std::unique_ptr<CUsbClient> Open(const UsbOptions &options);

  ~CUsbClient() override;
  bool SendLine(std::string_view line) override;
  bool ReceiveLine(std::string &line) override;
  bool IsOpen() override { return handle_ != nullptr; }
  LinkCapabilities &Capabilities() override { return *this; }

  // Bulk transfers carry any byte string as it comes.
  bool TakesRunsOfLines() const override { return true; }
  bool HasScale() const override { return true; }
  void Abandon() override;
  int32_t WaitBoundMs() const override { return static_cast<int32_t>(timeoutMs_); }

 private:
  CUsbClient(std::shared_ptr<const UsbRuntime> r, const UsbOptions &options);
  bool OpenLastMatching(int32_t vendorId, int32_t productId);
  bool Prepare();
  unsigned int TransferTimeoutNow();

  std::shared_ptr<const UsbRuntime> runtime_;
  libusb_context *context_ = nullptr;
  libusb_device_handle *handle_ = nullptr;
  bool claimed_ = false;
  unsigned char inEndpoint_;
  unsigned char outEndpoint_;
  unsigned int timeoutMs_;
  std::vector<unsigned char> transfer_;
  // Bytes received and not yet handed out as a line.
  CrLfLineReader received_;
};

}  // namespace vantrel
