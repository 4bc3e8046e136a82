// Which USB runtime this platform's USB link loads: its library name and
// which of the two programming interfaces that library offers. The link
// itself speaks one interface; the other is adapted to it when bound.
#pragma once

namespace vantrel::platform {

enum class UsbInterface {
  kVersion1,   // contexts, device lists, one bulk transfer call
  kVersion01,  // bus and device lists, bulk read and write calls
};

struct UsbRuntimeChoice {
  const char *libraryName;
  UsbInterface interface;
};

#ifdef _WIN32
inline constexpr UsbRuntimeChoice kUsbRuntime{"libusb0.dll", UsbInterface::kVersion01};
#else
inline constexpr UsbRuntimeChoice kUsbRuntime{"libusb-1.0.so.0", UsbInterface::kVersion1};
#endif

}  // namespace vantrel::platform
