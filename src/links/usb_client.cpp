#include "links/usb_client.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace vantrel {

namespace {

constexpr unsigned char kDirectionIn = 0x80;

// The runtime reads a time-out of 0 as "wait for ever"; the least it can
// wait is 1 ms.
unsigned int TransferTimeout(int32_t timeoutMs) {
  return timeoutMs > 0 ? static_cast<unsigned int>(timeoutMs) : 1U;
}

// Hosts give endpoint numbers with or without the direction bit; each
// transfer sets it as its direction needs, as libusb 0.1 did.
unsigned char InEndpoint(int32_t endpoint) {
  return static_cast<unsigned char>((endpoint & 0xFF) | kDirectionIn);
}
unsigned char OutEndpoint(int32_t endpoint) { return static_cast<unsigned char>(endpoint & 0x7F); }

}  // namespace

CUsbClient::CUsbClient(std::shared_ptr<const UsbRuntime> r, const UsbOptions &options)
    : runtime_(std::move(r)),
      inEndpoint_(InEndpoint(options.inEndpoint)),
      outEndpoint_(OutEndpoint(options.outEndpoint)),
      timeoutMs_(TransferTimeout(options.timeoutMs)),
      received_(static_cast<std::size_t>(options.bufferSize)) {}

std::unique_ptr<CUsbClient> CUsbClient::Open(const UsbOptions &options) {
  if (options.bufferSize < 1) return nullptr;
  auto runtime = BindUsbRuntime();
  if (!runtime || !runtime->CanOpenDevices()) return nullptr;
  std::unique_ptr<CUsbClient> link(new CUsbClient(std::move(runtime), options));
  if (!link->OpenLastMatching(options.vendorId, options.productId)) return nullptr;
  if (!link->Prepare()) return nullptr;
  link->transfer_.resize(static_cast<std::size_t>(options.bufferSize));
  return link;
}

CUsbClient::~CUsbClient() {
  Abandon();
  if (context_) runtime_->exit(context_);
}

// The device is let go at once; the runtime's context stays until the
// link is destroyed.
void CUsbClient::Abandon() {
  if (!handle_) return;
  if (claimed_ && runtime_->releaseInterface) runtime_->releaseInterface(handle_, 0);
  runtime_->close(handle_);
  handle_ = nullptr;
  claimed_ = false;
}

bool CUsbClient::OpenLastMatching(int32_t vendorId, int32_t productId) {
  if (runtime_->init(&context_) < 0) {
    context_ = nullptr;
    return false;
  }
  libusb_device **list = nullptr;
  const std::ptrdiff_t count = runtime_->getDeviceList(context_, &list);
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    UsbDeviceDescriptor descriptor{};
    if (runtime_->getDeviceDescriptor(list[i], &descriptor) < 0) continue;
    if (descriptor.idVendor != vendorId || descriptor.idProduct != productId) continue;
    // When several devices match, the last one found is used.
    libusb_device_handle *opened = nullptr;
    if (runtime_->open(list[i], &opened) < 0 || !opened) continue;
    if (handle_) runtime_->close(handle_);
    handle_ = opened;
  }
  if (list) runtime_->freeDeviceList(list, 1);
  return handle_ != nullptr;
}

bool CUsbClient::Prepare() {
  if (runtime_->setConfiguration && runtime_->setConfiguration(handle_, 1) >= 0 &&
      runtime_->claimInterface && runtime_->claimInterface(handle_, 0) >= 0) {
    claimed_ = true;
    return true;
  }
  runtime_->close(handle_);
  handle_ = nullptr;
  return false;
}

// The link's time-out, cut to what the call has left; 0 once it has none.
unsigned int CUsbClient::TransferTimeoutNow() {
  if (!exchange.deadline.Limits()) return timeoutMs_;
  const int32_t left = exchange.deadline.TimeLeftMs(static_cast<int32_t>(timeoutMs_));
  if (left == 0) exchange.CallOver();
  return left == platform::CallDeadline::kNoLimit ? timeoutMs_ : static_cast<unsigned int>(left);
}

bool CUsbClient::SendLine(std::string_view line) {
  if (!IsOpen()) return false;
  // What a timed-out answer left is dropped before the next command.
  if (exchange.DiscardDue()) received_.TakeRaw();
  if (line.empty()) return true;
  if (!runtime_->bulkTransfer) return false;
  while (!line.empty()) {
    const std::size_t piece = std::min(line.size(), transfer_.size());
    std::memcpy(transfer_.data(), line.data(), piece);
    const unsigned int wait = TransferTimeoutNow();
    if (wait == 0) return false;
    int moved = 0;
    const int rc = runtime_->bulkTransfer(handle_, outEndpoint_, transfer_.data(),
                                          static_cast<int>(piece), &moved, wait);
    // A transfer that moves nothing would be repeated for ever: it fails.
    if (rc < 0 || moved <= 0) return false;
    line.remove_prefix(std::min(static_cast<std::size_t>(moved), piece));
  }
  return true;
}

bool CUsbClient::ReceiveLine(std::string &line) {
  if (!IsOpen()) return false;
  int64_t lastBytesAt = platform::MonotonicMs();
  bool failed = false;
  for (;;) {
    if (received_.Next(line)) return true;
    if (failed) exchange.MarkTimedOut();
    if (failed) exchange.CallOver();
    if (failed || !runtime_->bulkTransfer) return false;
    // Same bound as the other links: a device that never ends its line is
    // given up on instead of growing the buffer without limit.
    if (received_.Overlong()) {
      received_.TakeRaw();  // dropped: the line it began is given up on
      return false;
    }
    const unsigned int wait = TransferTimeoutNow();
    if (wait == 0) {
      exchange.MarkTimedOut();
      return false;
    }
    int moved = 0;
    const int rc = runtime_->bulkTransfer(handle_, inEndpoint_, transfer_.data(),
                                          static_cast<int>(transfer_.size()), &moved, wait);
    // Bytes that came with a time-out are the scale's too: keep them.
    moved = std::clamp(moved, 0, static_cast<int>(transfer_.size()));
    received_.Feed(std::string_view(reinterpret_cast<const char *>(transfer_.data()),
                                    static_cast<std::size_t>(moved)));
    const int64_t now = platform::MonotonicMs();
    if (moved > 0) lastBytesAt = now;
    failed = rc < 0;
    // Empty packets alone must not keep the call waiting past the time-out.
    if (!failed && moved == 0 && now - lastBytesAt >= static_cast<int64_t>(timeoutMs_)) {
      failed = true;
    }
  }
}

}  // namespace vantrel
