// A stand-in for the libusb-1.0 runtime with the entry points the USB link
// calls, answering from the scripted device of usb_standin.h.
#include "usb_standin.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

// C linkage keeps the plain symbol names by which the runtime's functions are found, and default
// visibility exports them even when the build hides symbols.
#define STANDIN_API extern "C" __attribute__((visibility("default")))

struct libusb_context {
  int unused;
};
// Holds a position in the scripted device list; descriptor and open calls look the device up again
// through it.
struct libusb_device {
  int index;
};
struct libusb_device_handle {
  int device;
};

// The runtime's device descriptor, laid out as it hands it out.
struct libusb_device_descriptor {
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

namespace {

// One state for the whole process, shared by the entry points and by the test that scripts them.
// No lock guards it.
UsbStandin state;
// A deque, because push_back leaves earlier elements where they are; the list handed to the caller
// points straight at them.
std::deque<libusb_device> deviceObjects;

}  // namespace

STANDIN_API UsbStandin *vantrel_usb_standin() { return &state; }

STANDIN_API int libusb_init(libusb_context **context) {
  // A scripted failure returns before anything is allocated or counted, so liveContexts goes back
  // to 0 when each successful init is matched by an exit.
  if (state.initResult < 0) return state.initResult;
  *context = new libusb_context{};
  ++state.liveContexts;
  return 0;
}

STANDIN_API void libusb_exit(libusb_context *context) {
  delete context;
  --state.liveContexts;
}

STANDIN_API ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list) {
  const std::size_t count = state.devices.size();
  // Ends the life of the devices from the previous listing, so pointers taken from it must not be
  // used after a new one.
  deviceObjects.clear();
  auto **devices = new libusb_device *[count + 1];
  for (std::size_t i = 0; i < count; ++i) {
    deviceObjects.push_back(libusb_device{static_cast<int>(i)});
    devices[i] = &deviceObjects.back();
  }
  // The list ends with a null pointer, which is not part of the returned count.
  devices[count] = nullptr;
  *list = devices;
  ++state.liveDeviceLists;
  return static_cast<ssize_t>(count);
}

// Frees the array alone. The devices stay in deviceObjects, so one taken from the list can still
// be opened afterwards.
STANDIN_API void libusb_free_device_list(libusb_device **list, int) {
  delete[] list;
  --state.liveDeviceLists;
}

STANDIN_API int libusb_get_device_descriptor(libusb_device *device,
                                             libusb_device_descriptor *descriptor) {
  const UsbStandinDevice &d = state.devices.at(static_cast<std::size_t>(device->index));
  // Fields that are not scripted, such as the string indexes, read as 0.
  std::memset(descriptor, 0, sizeof *descriptor);
  descriptor->bLength = sizeof *descriptor;
  descriptor->bDescriptorType = 1;
  descriptor->idVendor = d.vendorId;
  descriptor->idProduct = d.productId;
  descriptor->bNumConfigurations = 1;
  return 0;
}

STANDIN_API int libusb_open(libusb_device *device, libusb_device_handle **handle) {
  const UsbStandinDevice &d = state.devices.at(static_cast<std::size_t>(device->index));
  // On a scripted failure the caller's handle is left untouched, and neither liveHandles nor
  // lastOpened changes.
  if (d.openResult < 0) return d.openResult;
  *handle = new libusb_device_handle{device->index};
  ++state.liveHandles;
  state.lastOpened = device->index;
  return 0;
}

STANDIN_API void libusb_close(libusb_device_handle *handle) {
  delete handle;
  --state.liveHandles;
}

STANDIN_API int libusb_set_configuration(libusb_device_handle *, int configuration) {
  // A refused configuration is not recorded, so the state keeps the last one accepted.
  if (state.setConfigurationResult < 0) return state.setConfigurationResult;
  state.configuration = configuration;
  return 0;
}

STANDIN_API int libusb_claim_interface(libusb_device_handle *, int interfaceNumber) {
  if (state.claimResult < 0) return state.claimResult;
  state.claimedInterface = interfaceNumber;
  return 0;
}

STANDIN_API int libusb_release_interface(libusb_device_handle *, int interfaceNumber) {
  state.releasedInterface = interfaceNumber;
  return 0;
}

STANDIN_API int libusb_bulk_transfer(libusb_device_handle *, unsigned char endpoint,
                                     unsigned char *data, int length, int *transferred,
                                     unsigned int timeoutMs) {
  *transferred = 0;
  // Bit 0x80 of the endpoint address marks a transfer towards the host, that is, a read.
  if (endpoint & 0x80) {
    // Recorded before the queue is checked, so reads that find nothing are seen by the test too.
    state.readRequests.push_back({endpoint, length, {}, timeoutMs});
    if (state.reads.empty()) return state.idleReadResult;
    const UsbStandinRead read = state.reads.front();
    state.reads.pop_front();
    // One scripted read answers one call: with 64 bytes scripted and room for 16, the caller gets
    // 16 and the other 48 are gone with the entry.
    const int n = std::min(length, static_cast<int>(read.bytes.size()));
    std::memcpy(data, read.bytes.data(), static_cast<std::size_t>(n));
    *transferred = n;
    // The result is independent of the bytes, so a read can deliver data and report an error at
    // once.
    return read.result;
  }
  // A negative limit means none. With a limit of 10, a write of 64 records the full length but 10
  // bytes, and reports 10 as transferred.
  const int n = state.writeLimit < 0 ? length : std::min(length, state.writeLimit);
  state.writes.push_back({endpoint, length,
                          std::string(reinterpret_cast<char *>(data), static_cast<std::size_t>(n)),
                          timeoutMs});
  *transferred = n;
  return state.writeResult;
}
