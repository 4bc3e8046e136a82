#include "sections.h"

#include <cstdlib>

namespace end_to_end {

// ---- small sends: how long the last bytes of a download take to arrive
// after the call returned, and a window push to one scale.
void NagleSection(Peer &peer) {
  Header("Small downloads (200 PLU records, bufferSize 65536)", "library", "raw pump");
  StagePlu(200);
  KQ_Link *link = Connect(peer, 65536);
  // What the download sends, learned from the first one.
  uint64_t start = peer.Received();
  KQ_SetPLU(link);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint64_t size = peer.Received() - start;
  std::vector<double> call, tail;
  for (int r = 0; r < 10; ++r) {
    start = peer.Received();
    auto t0 = Clock::now();
    KQ_SetPLU(link);
    auto t1 = Clock::now();
    peer.WaitFor(start + size);
    auto t2 = Clock::now();
    call.push_back(Seconds(t0, t1));
    tail.push_back(Seconds(t1, t2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Row("KQ_SetPLU call", Ms(Median(call)), "", "");
  Row("last byte arrives after the call returned", Ms(Median(tail)), "", "");
  KQ_Close(link);

  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  KQ_ResetDevice();
  link = Connect(peer, 65536);
  KQ_AddDevice(link);
  // A window run adds the information upload of its opening.
  start = peer.Received();
  KQ_SetPLU_Window(nullptr, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const uint64_t windowSize = peer.Received() - start;
  std::vector<double> push;
  for (int r = 0; r < 10; ++r) {
    start = peer.Received();
    auto t0 = Clock::now();
    KQ_SetPLU_Window(nullptr, 1);
    peer.WaitFor(start + windowSize);
    push.push_back(Seconds(t0, Clock::now()));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Row("window push to one scale, until the scale has every byte", Ms(Median(push)), "", "");
  KQ_FreeDevice();
}

}  // namespace end_to_end
