// Window runs over three simulated scales of which the second misbehaves
// (--fault-scale 2): its row fails, the others are done, every row tells
// the truth about what its scale holds, and the run ends within its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kIoMs = 300;

using Args = std::vector<std::string>;

void StagePlus(int count) {
  KQ_SetFirstPLU();
  for (int i = 1; i <= count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = i;
    std::snprintf(r.Name, sizeof r.Name, "Item %d", i);
    KQ_SetNextPLU(&r);
  }
}

std::vector<int> Rows() {
  return {KQ_GetDeviceResult(0), KQ_GetDeviceResult(1), KQ_GetDeviceResult(2)};
}

int64_t Timed(const std::function<void()> &call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

struct Case {
  const char *name;
  Args faults;     // for scale 2 only
  int records;     // staged and downloaded to all three
  bool uploadToo;  // a PLU upload follows, late on scale 2 the first time
  int64_t boundMs;
};

class WindowFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    KQ_ResetDevice();
  }
  void TearDown() override {
    KQ_FreeDevice();
    KQ_SetFirstPLU();
  }
};

TEST_F(WindowFaults, OnlyTheFaultyScalesRowFailsAndNoRowClaimsMore) {
  const Case cases[] = {
      // Larger than the socket buffers, so the close is met on the way.
      {"closes half-way", {"--close-after", "5"}, 3000, false, 10000},
      {"refuses connections", {"--refuse"}, 3, false, 5000},
      {"silent in flow mode",
       {"--connect-type", "1", "--stall-after", "2"},
       3,
       false,
       12 * kIoMs + 5000},
      {"answers late", {"--late-ms", "500", "--late-table", "PLU"}, 3, true, 5000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Args args = {"--dump", "--count", "3", "--fault-scale", "2"};
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    SimProcess sim(args);
    std::vector<KQ_Link *> links;
    for (std::size_t i = 0; i < 3; ++i) {
      links.push_back(KQ_Connect_NoCheck(sim.Address(i).c_str(), 2000, kIoMs, 0, 4096, 0));
      ASSERT_NE(links.back(), nullptr);
      ASSERT_EQ(KQ_AddDevice_NoCheck(links.back()), 1);
    }
    StagePlus(c.records);
    int64_t took = Timed([] { EXPECT_EQ(KQ_SetPLU_Window(nullptr, 1), 1); });
    EXPECT_LT(took, c.boundMs);
    if (!c.uploadToo) {
      EXPECT_EQ(Rows(), (std::vector<int>{1, 0, 1}));
    } else {
      EXPECT_EQ(Rows(), (std::vector<int>{1, 1, 1}));
      // The late answer fails its row; the next run reads exactly what each
      // scale holds, scale 2 included, and not the stale answer.
      EXPECT_EQ(KQ_GetPLU_Window(0, nullptr, 1), 1);
      EXPECT_EQ(Rows(), (std::vector<int>{1, 0, 1}));
      EXPECT_EQ(KQ_GetPLU_Window(0, nullptr, 1), 1);
      EXPECT_EQ(Rows(), (std::vector<int>{1, 1, 1}));
      for (KQ_Link *l : links) EXPECT_EQ(KQ_GetFirstPLU(l), c.records);
    }
    EXPECT_LT(Timed([] { KQ_FreeDevice(); }), 2 * kIoMs + 2000);
    sim.Stop();
    std::string dump = sim.Output();
    std::size_t second = dump.find("scale 2\n"), third = dump.find("scale 3\n");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(third, std::string::npos);
    // Scale 2 holds nothing of the download its row did not claim.
    if (!c.uploadToo) {
      EXPECT_EQ(dump.substr(second, third - second).find("PLU\t"), std::string::npos);
    }
  }
}

// Scale 2 trickles its PLU answer, one line every 100 ms, without end: its
// row ends by its link's transfer deadline, or when another thread cancels
// the run, while the rows of the other scales are done.
TEST_F(WindowFaults, ATricklingScalesRowEndsByItsDeadlineOrByACancel) {
  static constexpr int kDeadlineMs = 800;
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "deadline");
    SimProcess sim({"--count", "3", "--fault-scale", "2", "--endless", "PLU", "--delay-ms", "100"});
    for (std::size_t i = 0; i < 3; ++i) {
      // Each wait is far longer than the scale's pauses between lines.
      KQ_Link *link = KQ_Connect(sim.Address(i).c_str(), 2000, 500, 0, 4096, 0);
      ASSERT_NE(link, nullptr);
      if (!cancel) KQ_SetTransferDeadline(link, kDeadlineMs);
      ASSERT_EQ(KQ_AddDevice(link), 1);
    }
    std::thread canceller;
    if (cancel) {
      canceller = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kDeadlineMs));
        KQ_CancelWindowRun();
      });
    }
    int64_t took = Timed([] { EXPECT_EQ(KQ_GetPLU_Window(0, nullptr, 0), 1); });
    if (canceller.joinable()) canceller.join();
    EXPECT_GE(took, kDeadlineMs - 50);
    EXPECT_LT(took, kDeadlineMs + 1500);
    EXPECT_EQ(Rows(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(KQ_GetDeviceError(1), ETIMEDOUT);
    EXPECT_LT(Timed([] { KQ_FreeDevice(); }), 500 + 1000);
  }
}

}  // namespace
}  // namespace vantrel::test
