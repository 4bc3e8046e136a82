#include "platform/startup.h"

#include "platform/win32/win32.h"

#include <commctrl.h>

#include <mutex>

namespace vantrel::platform {

namespace {

struct StartState {
  std::mutex lock;
  bool started = false;
};

StartState &ThePlatformStart() {
  static StartState state;
  return state;
}

}  // namespace

bool StartPlatform() {
  StartState &state = ThePlatformStart();
  std::lock_guard<std::mutex> lock(state.lock);
  if (state.started) return true;
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
    WSACleanup();
    return false;
  }
  // The progress and device list windows are list views.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  state.started = true;
  return true;
}

void StopPlatform() {
  StartState &state = ThePlatformStart();
  std::lock_guard<std::mutex> lock(state.lock);
  if (!state.started) return;
  WSACleanup();
  state.started = false;
}

}  // namespace vantrel::platform

// Runs after the C++ start-up of the library's own objects, which has
// already called StartPlatform; asking again gives its result. The socket
// layer is given back only when the host unloads the library: at process
// exit the other threads are gone and the system reclaims everything.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(instance);
      return vantrel::platform::StartPlatform() ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      if (reserved == nullptr) vantrel::platform::StopPlatform();
      return TRUE;
    default:
      return TRUE;
  }
}
