// The scripted device of the USB runtime stand-in. The stand-in is built as
// libusb-1.0.so.0 and found first on the test process's library path; the
// test reaches this state through vantrel_usb_standin().
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct UsbStandinDevice {
  uint16_t vendorId;
  uint16_t productId;
  int openResult = 0;
};

struct UsbStandinRead {
  std::string bytes;
  int result = 0;  // e.g. -7, a time-out that still delivers the bytes
};

struct UsbStandinTransfer {
  unsigned char endpoint;
  int length;         // asked for
  std::string bytes;  // moved
  unsigned int timeoutMs;
};

struct UsbStandin {
  std::vector<UsbStandinDevice> devices;
  int initResult = 0;
  int setConfigurationResult = 0;
  int claimResult = 0;

  // Answers to reads, in order; once used up, reads end with idleReadResult
  // and no bytes (-7 is the runtime's time-out).
  std::deque<UsbStandinRead> reads;
  int idleReadResult = -7;
  // The most bytes one write moves (-1: all) and what it returns.
  int writeLimit = -1;
  int writeResult = 0;

  std::vector<UsbStandinTransfer> writes;
  std::vector<UsbStandinTransfer> readRequests;

  // What is still open, to show that nothing leaks.
  int liveContexts = 0;
  int liveHandles = 0;
  int liveDeviceLists = 0;
  int configuration = -1;
  int claimedInterface = -1;
  int releasedInterface = -1;
  int lastOpened = -1;  // index into devices

  std::string AllWritten() const {
    std::string all;
    for (const auto &w : writes) all += w.bytes;
    return all;
  }
};

extern "C" UsbStandin *vantrel_usb_standin();
