// A scale link for the window tests that holds its worker at its second
// PLU record until the test opens the gate, so that the window is reliably
// still running; one made open does not wait. Its sends succeed (a gate
// still shut after 20 s fails the send), its receives fail at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/client.h"

namespace vantrel::test {

class GatedLink : public CClient {
 public:
  explicit GatedLink(bool gated = true) : open_(!gated) {}
  bool SendLine(std::string_view line) override {
    if (line.rfind("PLU\t", 0) == 0 && ++records_ > 1) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!cv_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; })) return false;
    }
    return true;
  }
  bool ReceiveLine(std::string &) override { return false; }
  bool IsOpen() override { return true; }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_;
  int records_ = 0;
};

}  // namespace vantrel::test
