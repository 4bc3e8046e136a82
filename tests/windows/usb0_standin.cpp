// A libusb0.dll of the 0.1 interface, with scripted devices, for the
// Windows USB test. Only the calls the library makes are there.
#include "usb0_standin.h"

#include <cstring>

namespace {

// Plays the USB runtime from one shared state, which the test program reaches through a pointer.
// The test resets it, scripts devices, results and read answers, then lets the library call in;
// the calls follow the script and record what they were asked. Nothing here locks, so script and
// calls must not overlap between threads.
Usb0Standin state;
usb_bus busses[2];
usb_device devices[kUsb0MaxDevices];
int handles[kUsb0MaxDevices];  // what usb_open hands out

int Index(void *handle) { return static_cast<int>(static_cast<int *>(handle) - handles); }

}  // namespace

#define EXPORT extern "C" __declspec(dllexport)

EXPORT Usb0Standin *vantrel_usb0_standin() { return &state; }

EXPORT void vantrel_usb0_reset(uint16_t vendorId, uint16_t productId) {
  std::memset(&state, 0, sizeof state);
  state.deviceCount = 1;
  state.vendorId[0] = vendorId;
  state.productId[0] = productId;
  // Zero already means success for the scripted results. The fields set to -1 below need another
  // start value, since 0 is a valid device index, interface number or write limit.
  state.idleReadResult = kUsb0TimedOut;
  state.writeLimit = -1;
  state.lastOpened = -1;
  state.configuration = -1;
  state.claimedInterface = -1;
  state.releasedInterface = -1;
}

EXPORT void usb_init() { ++state.initCalls; }
EXPORT int usb_find_busses() { return 2; }
EXPORT int usb_find_devices() { return state.deviceCount; }

EXPORT usb_bus *usb_get_busses() {
  // Both lists are rebuilt on each call, so a changed deviceCount or id shows at the next walk and
  // no old links remain.
  std::memset(busses, 0, sizeof busses);
  std::memset(devices, 0, sizeof devices);
  busses[0].next = &busses[1];
  busses[1].prev = &busses[0];
  for (int i = 0; i < state.deviceCount && i < kUsb0MaxDevices; ++i) {
    usb_device &d = devices[i];
    d.descriptor.bLength = 18;
    d.descriptor.bDescriptorType = 1;
    d.descriptor.idVendor = state.vendorId[i];
    d.descriptor.idProduct = state.productId[i];
    usb_bus &bus = busses[i < 2 ? 0 : 1];
    d.bus = &bus;
    // Devices 0 and 2 head the lists of their buses. Device 1 is chained behind 0 and device 3
    // behind 2, so finding all four takes a walk over both buses.
    if (i != 0 && i != 2) {
      d.prev = &devices[i - 1];
      devices[i - 1].next = &d;
    } else {
      bus.devices = &d;
    }
  }
  return state.deviceCount > 0 ? &busses[0] : nullptr;
}

EXPORT void *usb_open(usb_device *device) {
  const int i = static_cast<int>(device - devices);
  if (state.openFails[i]) return nullptr;
  ++state.liveHandles;
  state.lastOpened = i;
  return &handles[i];
}

EXPORT int usb_close(void *handle) {
  (void)Index(handle);
  --state.liveHandles;
  return 0;
}

EXPORT int usb_set_configuration(void *, int configuration) {
  if (state.setConfigurationResult < 0) return state.setConfigurationResult;
  state.configuration = configuration;
  return 0;
}

EXPORT int usb_claim_interface(void *, int interfaceNumber) {
  if (state.claimResult < 0) return state.claimResult;
  state.claimedInterface = interfaceNumber;
  return 0;
}

EXPORT int usb_release_interface(void *, int interfaceNumber) {
  state.releasedInterface = interfaceNumber;
  return 0;
}

EXPORT int usb_bulk_write(void *, int endpoint, char *bytes, int size, int timeout) {
  int moved = state.writeLimit >= 0 && size > state.writeLimit ? state.writeLimit : size;
  // A scripted result replaces the count even when the limit has cut it. With a result of -116 the
  // transfer is recorded with moved -116 and no bytes are stored.
  if (state.writeResult != 0) moved = state.writeResult;
  if (state.writeCount < kUsb0MaxTransfers) {
    state.writes[state.writeCount++] = {endpoint, size, moved, timeout};
  }
  if (moved > 0 && state.writtenLength + moved <= kUsb0MaxBytes) {
    std::memcpy(state.written + state.writtenLength, bytes, static_cast<std::size_t>(moved));
    state.writtenLength += moved;
  }
  return moved;
}

EXPORT int usb_bulk_read(void *, int endpoint, char *bytes, int size, int timeout) {
  const int call = state.readNext;
  int result = state.idleReadResult;
  if (call >= state.readCount && state.idleReadsFill) {
    std::memset(bytes, 'x', static_cast<std::size_t>(size));
    result = size;
  } else if (call < state.readCount) {
    // The offset is the sum of the earlier lengths: after answers of 7 and 0 bytes, the third
    // starts at 7. Lengths count even for answers with a negative result.
    int from = 0;
    for (int i = 0; i < call; ++i) from += state.readLength[i];
    result = state.readResult[call];
    ++state.readNext;
    if (result >= 0) {
      // An answer longer than the caller's buffer is cut, and its tail is not delivered later
      // because readNext has already moved on.
      result = state.readLength[call] < size ? state.readLength[call] : size;
      std::memcpy(bytes, state.readBytes + from, static_cast<std::size_t>(result));
    }
  }
  if (state.readCalls < kUsb0MaxTransfers) {
    state.reads[state.readCalls++] = {endpoint, size, result < 0 ? 0 : result, timeout};
  }
  return result;
}
