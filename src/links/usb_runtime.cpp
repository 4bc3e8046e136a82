#include "links/usb_runtime.h"

#include <mutex>

namespace vantrel {

namespace {

struct RuntimeSlot {
  std::mutex mutex;
  std::string name = "libusb-1.0.so.0";
  std::shared_ptr<const UsbRuntime> bound;
};

RuntimeSlot &Slot() {
  static RuntimeSlot slot;
  return slot;
}

std::shared_ptr<const UsbRuntime> Load(const std::string &name) {
  auto library = platform::DynamicLibrary::Open(name);
  if (!library) return nullptr;
  auto runtime = std::make_shared<UsbRuntime>();
  const platform::DynamicLibrary &lib = *library;
  runtime->init = lib.Function<decltype(runtime->init)>("libusb_init");
  runtime->exit = lib.Function<decltype(runtime->exit)>("libusb_exit");
  runtime->getDeviceList = lib.Function<decltype(runtime->getDeviceList)>("libusb_get_device_list");
  runtime->freeDeviceList =
      lib.Function<decltype(runtime->freeDeviceList)>("libusb_free_device_list");
  runtime->getDeviceDescriptor =
      lib.Function<decltype(runtime->getDeviceDescriptor)>("libusb_get_device_descriptor");
  runtime->open = lib.Function<decltype(runtime->open)>("libusb_open");
  runtime->close = lib.Function<decltype(runtime->close)>("libusb_close");
  runtime->setConfiguration =
      lib.Function<decltype(runtime->setConfiguration)>("libusb_set_configuration");
  runtime->claimInterface =
      lib.Function<decltype(runtime->claimInterface)>("libusb_claim_interface");
  runtime->releaseInterface =
      lib.Function<decltype(runtime->releaseInterface)>("libusb_release_interface");
  runtime->bulkTransfer = lib.Function<decltype(runtime->bulkTransfer)>("libusb_bulk_transfer");
  runtime->library = std::move(library);
  return runtime;
}

}  // namespace

bool UsbRuntime::CanOpenDevices() const {
  return init && exit && getDeviceList && freeDeviceList && getDeviceDescriptor && open && close;
}

std::shared_ptr<const UsbRuntime> BindUsbRuntime() {
  RuntimeSlot &slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.bound) slot.bound = Load(slot.name);
  return slot.bound;
}

void RebindUsbRuntimeForTesting(const std::string &name) {
  RuntimeSlot &slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.name = name;
  slot.bound.reset();
}

}  // namespace vantrel
