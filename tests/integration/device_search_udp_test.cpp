// The device-list window's own UDP search, in a private network namespace:
// replies come back to local port 33584, every answer is handed on (also
// repeated ones), the wait restarts per datagram, and cancel ends it early.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "netns.h"
#include "udp_responder.h"
#include "ui/device_search_worker.h"

namespace vantrel::test {
namespace {

int64_t MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

TEST(DeviceSearchUdp, EveryAnswerCountsAndTheWaitFollowsTheLast) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  StandInScale scale{"192.168.1.9", {{"UDP\t33581\t\r\n", 0}, {"UDP\t33581\t\r\n", 300}}};
  UdpResponder responder({scale});
  std::atomic<bool> cancel{false};
  std::vector<std::string> found;
  int sent = 0;
  auto start = std::chrono::steady_clock::now();
  SearchScalesUdp(
      1000, cancel, [&] { ++sent; }, [&](const std::string &a) { found.push_back(a); });
  EXPECT_GE(MsSince(start), 300 + 1000 - 10);
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(found, (std::vector<std::string>(2, "192.168.1.9:33581")));
  EXPECT_EQ(responder.Queries(), std::vector<std::string>(5, "UDP\t\r\n"));
}

TEST(DeviceSearchUdp, CancelEndsTheWaitEarly) {
  VANTREL_TEST_IN_PRIVATE_NETNS({});
  UdpResponder silent({});
  std::atomic<bool> cancel{false};
  auto start = std::chrono::steady_clock::now();
  std::thread canceller([&] {
    while (silent.Queries().size() < 5 && MsSince(start) < 5000) std::this_thread::yield();
    cancel = true;
  });
  SearchScalesUdp(
      5000, cancel, [] {}, [](const std::string &) {});
  canceller.join();
  EXPECT_LT(MsSince(start), 1000);
}

}  // namespace
}  // namespace vantrel::test
