// The USB runtime, bound by name at run time so that the library neither
// builds against it nor needs it: without it USB links just fail to open.
// The table has the shape of the libusb-1.0 interface; where the platform's
// runtime offers the 0.1 interface instead, adapters fill it. Only the
// handful of entry points the USB link calls are declared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynamic_library.h"

namespace vantrel {

// The runtime's own opaque types.
struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

// The standard USB device descriptor as the runtime hands it out.
struct UsbDeviceDescriptor {
  uint8_t bLength;
  uint8_t bDescriptorType;
  uint16_t bcdUSB;
  uint8_t bDeviceClass;
  uint8_t bDeviceSubClass;
  uint8_t bDeviceProtocol;
  uint8_t bMaxPacketSize0;
  uint16_t idVendor;
  uint16_t idProduct;
  uint16_t bcdDevice;
  uint8_t iManufacturer;
  uint8_t iProduct;
  uint8_t iSerialNumber;
  uint8_t bNumConfigurations;
};
static_assert(sizeof(UsbDeviceDescriptor) == 18);

// The runtime's time-out result; a transfer ending so may still have moved
// part of its bytes.
constexpr int kUsbErrorTimeout = -7;

// Entry points of one loaded runtime; a missing one stays null. The library
// goes with the table, so a link holding the table keeps its code loaded.
struct UsbRuntime {
  int (*init)(libusb_context **context) = nullptr;
  void (*exit)(libusb_context *context) = nullptr;
  // The runtime's ssize_t: pointer-sized and signed.
  std::ptrdiff_t (*getDeviceList)(libusb_context *context, libusb_device ***list) = nullptr;
  void (*freeDeviceList)(libusb_device **list, int unrefDevices) = nullptr;
  int (*getDeviceDescriptor)(libusb_device *device, UsbDeviceDescriptor *descriptor) = nullptr;
  int (*open)(libusb_device *device, libusb_device_handle **handle) = nullptr;
  void (*close)(libusb_device_handle *handle) = nullptr;
  int (*setConfiguration)(libusb_device_handle *handle, int configuration) = nullptr;
  int (*claimInterface)(libusb_device_handle *handle, int interfaceNumber) = nullptr;
  int (*releaseInterface)(libusb_device_handle *handle, int interfaceNumber) = nullptr;
  int (*bulkTransfer)(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data,
                      int length, int *transferred, unsigned int timeoutMs) = nullptr;

  // Whether devices can be listed and opened at all.
  bool CanOpenDevices() const;

  // What adapters of another interface work on; kept with the code.
  std::shared_ptr<const void> adapted;
  std::unique_ptr<platform::DynamicLibrary> library;
};

// The process-wide runtime, loaded at the first call that finds it and kept
// from then on; null while it cannot be loaded.
std::shared_ptr<const UsbRuntime> BindUsbRuntime();

// Only for tests: bind the runtime under another name from the next call on,
// forgetting the one bound so far (links keep theirs).
void RebindUsbRuntimeForTesting(const std::string &name);

}  // namespace vantrel
