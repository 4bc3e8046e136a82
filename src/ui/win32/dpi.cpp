#include "ui/win32/dpi.h"

namespace vantrel::win32 {

namespace {

using SetContext = void *(WINAPI *)(void *);
using GetContext = void *(WINAPI *)();
using GetDpi = UINT(WINAPI *)(HWND);
using GetMetric = int(WINAPI *)(int, UINT);

// The values of DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE(_V2), which older
// headers lack.
void *const kPerMonitorV2 = reinterpret_cast<void *>(static_cast<INT_PTR>(-4));
void *const kPerMonitor = reinterpret_cast<void *>(static_cast<INT_PTR>(-3));

template <typename F>
F User32(const char *name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(user32, name)))
                : nullptr;
}

}  // namespace

PerMonitorDpiScope::PerMonitorDpiScope() {
  auto get = User32<GetContext>("GetThreadDpiAwarenessContext");
  auto set = User32<SetContext>("SetThreadDpiAwarenessContext");
  if (!get || !set) return;
  previous_ = get();
  // The second kind scales the dialog's frame and controls by itself when
  // the window moves to a monitor of another scale; the first does not.
  if (!set(kPerMonitorV2)) set(kPerMonitor);
  set_ = previous_ != nullptr;
}

PerMonitorDpiScope::~PerMonitorDpiScope() {
  if (set_) User32<SetContext>("SetThreadDpiAwarenessContext")(previous_);
}

int DpiOf(HWND window) {
  static const auto get = User32<GetDpi>("GetDpiForWindow");
  const UINT dpi = get && window ? get(window) : 0;
  if (dpi != 0) return static_cast<int>(dpi);
  HDC screen = GetDC(nullptr);
  const int caps = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return caps > 0 ? caps : 96;
}

int MetricAt(int index, int dpi) {
  static const auto get = User32<GetMetric>("GetSystemMetricsForDpi");
  if (get) return get(index, static_cast<UINT>(dpi));
  return MulDiv(GetSystemMetrics(index), dpi, DpiOf(nullptr));
}

}  // namespace vantrel::win32
