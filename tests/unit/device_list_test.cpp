// The device list: what it accepts, and how KQ_FreeDevice ends its links.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "test_link.h"

namespace vantrel::test {
namespace {

// Links are ended side by side, so the log is kept under a lock and read
// in sorted order.
struct DestroyLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::vector<std::string> Sorted() {
    std::lock_guard lock(mutex);
    std::vector<std::string> copy = lines;
    std::sort(copy.begin(), copy.end());
    return copy;
  }
};

// Notes its own destruction, so the test sees every link destroyed once.
class NotingLink : public TestLink {
 public:
  NotingLink(DestroyLog &log, std::string name) : log_(log), name_(std::move(name)) {}
  ~NotingLink() override {
    std::lock_guard lock(log_.mutex);
    log_.lines.push_back(name_ + " " + Wire());
  }

 private:
  DestroyLog &log_;
  std::string name_;
};

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override { KQ_ResetDevice(); }
  void TearDown() override { KQ_ResetDevice(); }
};

TEST_F(DeviceList, AddRefusesNullAndClosedLinksNoCheckTakesAnything) {
  TestLink open, closed;
  closed.open = false;
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_EQ(KQ_AddDevice(nullptr), 0);
  EXPECT_EQ(KQ_AddDevice(closed.Handle()), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_EQ(KQ_AddDevice(open.Handle()), 1);
  EXPECT_EQ(KQ_AddDevice_NoCheck(nullptr), 1);
  EXPECT_EQ(KQ_AddDevice_NoCheck(closed.Handle()), 1);
  EXPECT_EQ(KQ_DeviceCount(), 3);
  EXPECT_EQ(KQ_ResetDevice(), 1);
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_TRUE(open.sent.empty());  // reset leaves the links alone
}

TEST_F(DeviceList, FreeReadsTheClockOnOpenLinksOnlyAndDestroysEveryLink) {
  DestroyLog log;
  auto *open = new NotingLink(log, "open");
  open->Answer("TIM\t26\t12\t22\t18\t0\t0\t").Answer("END\tTIM\t");
  auto *closed = new NotingLink(log, "closed");
  closed->open = false;
  ASSERT_EQ(KQ_AddDevice(open->Handle()), 1);
  ASSERT_EQ(KQ_AddDevice_NoCheck(nullptr), 1);
  ASSERT_EQ(KQ_AddDevice_NoCheck(closed->Handle()), 1);
  KQ_FreeDevice();
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_EQ(log.Sorted(),
            (std::vector<std::string>{"closed ", "open UPL\tTIM\t\r\nUPL\tEND\t\r\n"}));
}

TEST_F(DeviceList, FreeEndsALinkListedTwiceOnce) {
  DestroyLog log;
  auto *link = new NotingLink(log, "twice");
  ASSERT_EQ(KQ_AddDevice(link->Handle()), 1);
  ASSERT_EQ(KQ_AddDevice(link->Handle()), 1);
  EXPECT_EQ(KQ_DeviceCount(), 2);
  KQ_FreeDevice();
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_EQ(log.Sorted(), (std::vector<std::string>{"twice UPL\tTIM\t\r\n"}));
}

}  // namespace
}  // namespace vantrel::test
