/*
 * Lets code written for the libusb-1.0 call shape run on a library with the 0.1 calls.
 * BindUsbRuntimeV01 looks up the old entry points, publishes them through one process-wide pointer
 * and returns a table of adapters. Init takes that pointer into a context, and from there it is
 * copied into each listed device and each opened handle, so later adapters need nothing but their
 * argument. The opaque pointers given to callers are really these small heap wrappers, each freed
 * by its matching adapter: Exit, FreeDeviceList or Close.
 */
#include "links/usb_runtime_v01.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace vantrel {

namespace {

// The 0.1 interface's lists as it hands them out. Only the leading fields
// are read; the runtime's path buffers are 512 bytes on Windows.
constexpr int kV01PathMax = 512;
struct V01Device;
struct V01Bus {
  V01Bus *next;
  V01Bus *prev;
  char dirname[kV01PathMax];
  V01Device *devices;
};
struct V01Device {
  V01Device *next;
  V01Device *prev;
  char filename[kV01PathMax];
  V01Bus *bus;
  // Held by value, so its offset depends on every field before it: with 8-byte pointers it starts
  // at 8 + 8 + 512 + 8 = 536.
  UsbDeviceDescriptor descriptor;
};
struct V01Handle;

struct V01Calls {
  void (*init)() = nullptr;
  int (*findBusses)() = nullptr;
  int (*findDevices)() = nullptr;
  V01Bus *(*getBusses)() = nullptr;
  V01Handle *(*open)(V01Device *device) = nullptr;
  int (*close)(V01Handle *handle) = nullptr;
  int (*setConfiguration)(V01Handle *handle, int configuration) = nullptr;
  int (*claimInterface)(V01Handle *handle, int interfaceNumber) = nullptr;
  int (*releaseInterface)(V01Handle *handle, int interfaceNumber) = nullptr;
  int (*bulkWrite)(V01Handle *handle, int endpoint, char *bytes, int size, int timeoutMs) = nullptr;
  int (*bulkRead)(V01Handle *handle, int endpoint, char *bytes, int size, int timeoutMs) = nullptr;
};

// The table the next init hands out as its context. The runtime's lists
// are process-wide in this interface, so one table serves every link.
std::atomic<const V01Calls *> &TheV01Calls() {
  static std::atomic<const V01Calls *> calls{nullptr};
  return calls;
}

// What the table's opaque pointers stand for.
struct Context {
  const V01Calls *calls;
};
struct Device {
  const V01Calls *calls;
  V01Device *device;
};
struct Handle {
  const V01Calls *calls;
  V01Handle *handle;
};

// The casts are unchecked: they hold only for pointers that Init, GetDeviceList and Open of this
// table made.
Context *AsContext(libusb_context *c) { return reinterpret_cast<Context *>(c); }
Device *AsDevice(libusb_device *d) { return reinterpret_cast<Device *>(d); }
Handle *AsHandle(libusb_device_handle *h) { return reinterpret_cast<Handle *>(h); }

// The adapters' own failure; negative results of the runtime pass through unchanged, and the USB
// link tests only for below 0.
constexpr int kFailed = -1;

int Init(libusb_context **context) {
  const V01Calls *calls = TheV01Calls().load();
  if (!calls) return kFailed;
  auto *made = new (std::nothrow) Context{calls};
  if (!made) return kFailed;
  if (calls->init) calls->init();
  *context = reinterpret_cast<libusb_context *>(made);
  return 0;
}

void Exit(libusb_context *context) { delete AsContext(context); }

std::ptrdiff_t GetDeviceList(libusb_context *context, libusb_device ***list) {
  const V01Calls *calls = AsContext(context)->calls;
  // Both scans come before the walk because they refresh the lists that getBusses returns; their
  // results are not checked.
  if (calls->findBusses) calls->findBusses();
  if (calls->findDevices) calls->findDevices();
  std::vector<Device *> found;
  if (calls->getBusses) {
    for (V01Bus *bus = calls->getBusses(); bus; bus = bus->next) {
      // The wrapper is owned by the returned list, while the V01Device it points to stays the
      // runtime's.
      for (V01Device *d = bus->devices; d; d = d->next) found.push_back(new Device{calls, d});
    }
  }
  // Null-terminated like the other interface's list.
  auto **out = new libusb_device *[found.size() + 1];
  for (std::size_t i = 0; i < found.size(); ++i)
    out[i] = reinterpret_cast<libusb_device *>(found[i]);
  out[found.size()] = nullptr;
  *list = out;
  return static_cast<std::ptrdiff_t>(found.size());
}

void FreeDeviceList(libusb_device **list, int) {
  // Stops at the null entry, so no count is needed; the wrappers go, the runtime's devices stay.
  // The unref argument has no counterpart here.
  for (libusb_device **d = list; *d; ++d) delete AsDevice(*d);
  delete[] list;
}

int GetDeviceDescriptor(libusb_device *device, UsbDeviceDescriptor *descriptor) {
  *descriptor = AsDevice(device)->device->descriptor;
  return 0;
}

int Open(libusb_device *device, libusb_device_handle **handle) {
  const Device *d = AsDevice(device);
  if (!d->calls->open) return kFailed;
  V01Handle *opened = d->calls->open(d->device);
  if (!opened) return kFailed;
  *handle = reinterpret_cast<libusb_device_handle *>(new Handle{d->calls, opened});
  return 0;
}

void Close(libusb_device_handle *handle) {
  Handle *h = AsHandle(handle);
  if (h->calls->close) h->calls->close(h->handle);
  delete h;
}

int SetConfiguration(libusb_device_handle *handle, int configuration) {
  const Handle *h = AsHandle(handle);
  return h->calls->setConfiguration ? h->calls->setConfiguration(h->handle, configuration)
                                    : kFailed;
}

int ClaimInterface(libusb_device_handle *handle, int interfaceNumber) {
  const Handle *h = AsHandle(handle);
  return h->calls->claimInterface ? h->calls->claimInterface(h->handle, interfaceNumber) : kFailed;
}

int ReleaseInterface(libusb_device_handle *handle, int interfaceNumber) {
  const Handle *h = AsHandle(handle);
  // A missing release counts as success, unlike a missing claim, which must fail for the link to
  // refuse the device.
  return h->calls->releaseInterface ? h->calls->releaseInterface(h->handle, interfaceNumber) : 0;
}

// The 0.1 calls return the count moved or a negative error, time-outs
// included; a time-out there hands back no bytes.
int BulkTransfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data,
                 int length, int *transferred, unsigned int timeoutMs) {
  const Handle *h = AsHandle(handle);
  // Bit 0x80 picks the direction: endpoint 0x81 reads, 0x02 writes.
  auto *call = (endpoint & 0x80) ? h->calls->bulkRead : h->calls->bulkWrite;
  *transferred = 0;
  if (!call) return kFailed;
  const int rc = call(h->handle, endpoint, reinterpret_cast<char *>(data), length,
                      static_cast<int>(timeoutMs));
  // A result of 40 becomes 40 bytes moved and status 0; a result of 0 is also a success, with
  // nothing moved.
  if (rc < 0) return rc;
  *transferred = rc;
  return 0;
}

template <typename F>
void Bind(const platform::DynamicLibrary &lib, F &entry, const char *name) {
  // F is deduced from the field, so the symbol is cast to exactly that field's type.
  entry = lib.Function<F>(name);
}

}  // namespace

std::shared_ptr<const UsbRuntime> BindUsbRuntimeV01(
    std::unique_ptr<platform::DynamicLibrary> library) {
  auto calls = std::make_shared<V01Calls>();
  const platform::DynamicLibrary &lib = *library;
  Bind(lib, calls->init, "usb_init");
  Bind(lib, calls->findBusses, "usb_find_busses");
  Bind(lib, calls->findDevices, "usb_find_devices");
  Bind(lib, calls->getBusses, "usb_get_busses");
  Bind(lib, calls->open, "usb_open");
  Bind(lib, calls->close, "usb_close");
  Bind(lib, calls->setConfiguration, "usb_set_configuration");
  Bind(lib, calls->claimInterface, "usb_claim_interface");
  Bind(lib, calls->releaseInterface, "usb_release_interface");
  Bind(lib, calls->bulkWrite, "usb_bulk_write");
  Bind(lib, calls->bulkRead, "usb_bulk_read");
  // Stored once every entry is filled in, as a plain pointer that owns nothing; runtime->adapted
  // holds the ownership.
  TheV01Calls().store(calls.get());

  auto runtime = std::make_shared<UsbRuntime>();
  runtime->init = Init;
  runtime->exit = Exit;
  runtime->getDeviceList = GetDeviceList;
  runtime->freeDeviceList = FreeDeviceList;
  runtime->getDeviceDescriptor = GetDeviceDescriptor;
  runtime->open = Open;
  runtime->close = Close;
  runtime->setConfiguration = SetConfiguration;
  runtime->claimInterface = ClaimInterface;
  runtime->releaseInterface = ReleaseInterface;
  runtime->bulkTransfer = BulkTransfer;
  runtime->adapted = calls;
  // Moved last, after all lookups; from here the code stays loaded as long as someone holds the
  // table.
  runtime->library = std::move(library);
  return runtime;
}

}  // namespace vantrel
