// Per-monitor DPI where Windows has it (10, version 1703 on for the second
// kind): the functions are looked up at run time, so that the library still
// loads where they are missing and its windows are then scaled as before.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace vantrel::win32 {

// While it lives, windows the calling thread creates are per-monitor DPI
// aware, so that their text is drawn sharp on a scaled desktop; the host's
// own windows and threads keep what they had.
class PerMonitorDpiScope {
 public:
  PerMonitorDpiScope();
  ~PerMonitorDpiScope();
  PerMonitorDpiScope(const PerMonitorDpiScope &) = delete;
  PerMonitorDpiScope &operator=(const PerMonitorDpiScope &) = delete;

 private:
  void *previous_ = nullptr;
  bool set_ = false;
};

// The dots per inch a window is drawn at; 96 where Windows cannot tell.
int DpiOf(HWND window);
// A system metric (SM_*) at that many dots per inch.
int MetricAt(int index, int dpi);

}  // namespace vantrel::win32
