/*
 * Loads the USB library on demand and shares its entry points as one table for the process. A
 * request locks the slot, loads the library if no table is bound yet and returns a shared pointer
 * to the table. Depending on the platform's choice, the functions are looked up directly or the
 * open library is handed to the 0.1 adapters. A failed load leaves the slot empty, so the next
 * request tries again.
 */
#include "links/usb_runtime.h"

#include <mutex>

#include "links/usb_runtime_v01.h"
#include "platform/usb_runtime_choice.h"

namespace vantrel {

namespace {

struct RuntimeSlot {
  std::mutex mutex;
  std::string name = platform::kUsbRuntime.libraryName;
  std::shared_ptr<const UsbRuntime> bound;
};

RuntimeSlot &TheUsbRuntime() {
  static RuntimeSlot slot;
  return slot;
}

// A missing entry point leaves its slot null.
template <typename F>
void Bind(const platform::DynamicLibrary &lib, F &entry, const char *name) {
  entry = lib.Function<F>(name);
}

std::shared_ptr<const UsbRuntime> Load(const std::string &name) {
  auto library = platform::DynamicLibrary::Open(name);
  if (!library) return nullptr;
  if (platform::kUsbRuntime.interface == platform::UsbInterface::kVersion01) {
    return BindUsbRuntimeV01(std::move(library));
  }
  auto runtime = std::make_shared<UsbRuntime>();
  const platform::DynamicLibrary &lib = *library;
  Bind(lib, runtime->init, "libusb_init");
  Bind(lib, runtime->exit, "libusb_exit");
  Bind(lib, runtime->getDeviceList, "libusb_get_device_list");
  Bind(lib, runtime->freeDeviceList, "libusb_free_device_list");
  Bind(lib, runtime->getDeviceDescriptor, "libusb_get_device_descriptor");
  Bind(lib, runtime->open, "libusb_open");
  Bind(lib, runtime->close, "libusb_close");
  Bind(lib, runtime->setConfiguration, "libusb_set_configuration");
  Bind(lib, runtime->claimInterface, "libusb_claim_interface");
  Bind(lib, runtime->releaseInterface, "libusb_release_interface");
  Bind(lib, runtime->bulkTransfer, "libusb_bulk_transfer");
  // Moved in after the lookups; the pointers above stay callable only while this library is
  // loaded.
  runtime->library = std::move(library);
  return runtime;
}

}  // namespace

bool UsbRuntime::CanOpenDevices() const {
  // The configuration, interface and bulk calls are not required here, so callers must test those
  // for null themselves.
  return init && exit && getDeviceList && freeDeviceList && getDeviceDescriptor && open && close;
}

std::shared_ptr<const UsbRuntime> BindUsbRuntime() {
  RuntimeSlot &slot = TheUsbRuntime();
  std::lock_guard lock(slot.mutex);
  // Loading under the lock keeps two simultaneous first calls from each loading a table.
  if (!slot.bound) slot.bound = Load(slot.name);
  return slot.bound;
}

void RebindUsbRuntimeForTesting(const std::string &name) {
  RuntimeSlot &slot = TheUsbRuntime();
  std::lock_guard lock(slot.mutex);
  slot.name = name;
  slot.bound.reset();
}

}  // namespace vantrel
