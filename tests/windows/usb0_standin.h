// The scripted device of the stand-in libusb0.dll, which the Windows USB
// test builds beside its program so that the library finds it first by
// name. Plain data only: the DLL and the program each carry their own C++
// runtime, so nothing owned by one may be freed by the other.
#pragma once

#include <cstdint>

// The runtime's own lists, as far as the library reads them.
constexpr int kUsb0PathMax = 512;
struct usb_device;
struct usb_bus {
  usb_bus *next;
  usb_bus *prev;
  char dirname[kUsb0PathMax];
  usb_device *devices;
  uint32_t location;
  usb_device *root_dev;
};
struct usb_device_descriptor {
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
struct usb_device {
  usb_device *next;
  usb_device *prev;
  char filename[kUsb0PathMax];
  usb_bus *bus;
  usb_device_descriptor descriptor;
  void *config;
  void *dev;
  uint8_t devnum;
  unsigned char num_children;
  usb_device **children;
};

constexpr int kUsb0MaxDevices = 4;
constexpr int kUsb0MaxTransfers = 2048;
constexpr int kUsb0MaxBytes = 64 * 1024;
constexpr int kUsb0TimedOut = -116;

struct Usb0Transfer {
  int endpoint;
  int size;  // asked for
  int moved;
  int timeoutMs;
};

struct Usb0Standin {
  // Devices 0 and 1 are on the first bus, the rest on the second.
  int deviceCount;
  uint16_t vendorId[kUsb0MaxDevices];
  uint16_t productId[kUsb0MaxDevices];
  bool openFails[kUsb0MaxDevices];
  int setConfigurationResult;
  int claimResult;

  // Answers to reads, in order: the bytes of answer i follow those of
  // answer i-1 in readBytes; a negative result delivers no bytes. Once
  // used up, reads end with idleReadResult.
  char readBytes[kUsb0MaxBytes];
  int readLength[kUsb0MaxTransfers];
  int readResult[kUsb0MaxTransfers];
  int readCount;
  int readNext;  // the next answer to give
  int idleReadResult;
  // Idle reads fill the whole buffer with 'x' instead: a device that
  // never ends its line.
  bool idleReadsFill;
  // The most bytes one write moves (-1: all), and a result that replaces
  // the count when not 0.
  int writeLimit;
  int writeResult;

  char written[kUsb0MaxBytes];
  int writtenLength;
  Usb0Transfer writes[kUsb0MaxTransfers];
  int writeCount;
  Usb0Transfer reads[kUsb0MaxTransfers];
  int readCalls;

  int initCalls;
  int liveHandles;
  int lastOpened;  // index, -1 before any open
  int configuration;
  int claimedInterface;
  int releasedInterface;
};

extern "C" __declspec(dllexport) Usb0Standin *vantrel_usb0_standin();
// Puts the device back in its first state: one scale, nothing scripted.
extern "C" __declspec(dllexport) void vantrel_usb0_reset(uint16_t vendorId, uint16_t productId);
