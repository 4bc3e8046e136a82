// Window runs against simulated scales: every scale gets every line, rows
// carry the real addresses and names, and KQ_FreeDevice says goodbye only
// on open links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "progress_events.h"
#include "sim_files.h"
#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

using Strings = std::vector<std::string>;

// Record i gets number 100 + i and name "Item i", the pair that Expected rebuilds, so the two must
// change together. The price varies too but is not compared.
void StagePlu(int count) {
  KQ_SetFirstPLU();
  for (int i = 0; i < count; ++i) {
    PluRecord r;
    KQ_InitPLU(&r);
    r.Number = 100 + i;
    r.Price = 1.25 * (i + 1);
    std::snprintf(r.Name, sizeof r.Name, "Item %d", i);
    KQ_SetNextPLU(&r);
  }
}

// Every record a link read back, as "number name".
Strings Uploaded(KQ_Link *link) {
  Strings out;
  const int n = KQ_GetFirstPLU(link);
  PluRecord r;
  while (KQ_GetNextPLU(link, &r)) out.push_back(std::to_string(r.Number) + " " + r.Name);
  // The count announced by KQ_GetFirstPLU must match the records walked. EXPECT, since gtest's
  // ASSERT macros need a function that returns void.
  EXPECT_EQ(static_cast<std::size_t>(n), out.size());
  return out;
}

Strings Expected(int count) {
  Strings out;
  for (int i = 0; i < count; ++i)
    out.push_back(std::to_string(100 + i) + " Item " + std::to_string(i));
  return out;
}

// Connects every scale of the simulator, a few at a time, and adds them to
// the device list in scale order.
std::vector<KQ_Link *> ConnectAll(const SimProcess &sim) {
  // Sized before the threads start, so that each thread writes only its own slots and needs no
  // lock.
  std::vector<KQ_Link *> links(sim.Count(), nullptr);
  std::vector<std::thread> threads;
  constexpr std::size_t kParallel = 10;
  for (std::size_t t = 0; t < kParallel; ++t) {
    threads.emplace_back([&, t] {
      // Thread t takes scales t, t + 10, t + 20 and so on: of 100 scales, thread 3 connects 3, 13,
      // up to 93. With two scales, threads 2 to 9 find nothing to do.
      for (std::size_t i = t; i < links.size(); i += kParallel) {
        links[i] = KQ_Connect(sim.Address(i).c_str(), 2000, 5000, 0, 1024, 0);
      }
    });
  }
  for (auto &th : threads) th.join();
  // Added from one thread after the joins, so that row i of the device list is links[i], which the
  // tests rely on.
  for (KQ_Link *l : links) {
    EXPECT_NE(l, nullptr);
    EXPECT_EQ(KQ_AddDevice(l), 1);
  }
  return links;
}

class WindowSim : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    KQ_ResetDevice();
  }
  void TearDown() override {
    // The test's own SimProcess is already destroyed here, and the list may be empty because the
    // test freed it itself.
    KQ_FreeDevice();
    KQ_SetFirstPLU();
  }
};

TEST_F(WindowSim, TwoScalesReportEveryStepAndBothReceiveAllEightRecords) {
  SimProcess sim({"--count", "2"});
  std::vector<KQ_Link *> links = ConnectAll(sim);
  StagePlu(8);
  {
    ProgressEvents events;
    events.Install();
    ASSERT_EQ(KQ_SetPLU_Window(nullptr, 1), 1);
    // 24 events: the caption and four address and name cells, nine progress texts for each scale,
    // and the finish.
    ASSERT_EQ(events.all.size(), 5u + 2 * 9 + 1);
    EXPECT_EQ(Strings(events.all.begin(), events.all.begin() + 5),
              (Strings{"caption Download PLU -1 -1", "cell 0 0 " + sim.Address(0),
                       "cell 0 1 vantrel-sim-SIM-1", "cell 1 0 " + sim.Address(1),
                       "cell 1 1 vantrel-sim-SIM-2"}));
    // Percentages are cut, not rounded: 3 of 8 is 37.5 and shows as 37. The full count comes
    // twice, first plain and then with "Done".
    const Strings progress = {"1 / 8 (12%)", "2 / 8 (25%)",  "3 / 8 (37%)",
                              "4 / 8 (50%)", "5 / 8 (62%)",  "6 / 8 (75%)",
                              "7 / 8 (87%)", "8 / 8 (100%)", "8 / 8 (100%), Done"};
    EXPECT_EQ(events.Column(0, 2), progress);
    EXPECT_EQ(events.Column(1, 2), progress);
    EXPECT_EQ(events.all.back(), "finished -1 -1 null");
  }
  // Read back headless: each link's upload list holds what its scale got.
  ASSERT_EQ(KQ_GetPLU_Window(0, nullptr, 0), 1);
  for (KQ_Link *l : links) EXPECT_EQ(Uploaded(l), Expected(8));
  KQ_FreeDevice();
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

TEST_F(WindowSim, ANameKeptInGbkReachesTheHandlerAsUtf8) {
  // "价格" in GBK: not UTF-8, so the row shows it decoded.
  SimProcess sim({"--name", "\xBC\xDB\xB8\xF1"});
  KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, 2000, 0, 1024, 0);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_AddDevice(link), 1);
  ProgressEvents events;
  events.Install();
  ASSERT_EQ(KQ_GetPLU_Window(0, nullptr, 1), 1);
  EXPECT_EQ(events.Column(0, 1), Strings{"\xE4\xBB\xB7\xE6\xA0\xBC-SIM-1"});
  EXPECT_EQ(KQ_GetDeviceResult(0), 1);
}

TEST_F(WindowSim, AHundredScalesEachGetEveryLine) {
  constexpr int kScales = 100;
  constexpr int kRecords = 20;
  SimProcess sim({"--count", std::to_string(kScales)});
  ASSERT_EQ(sim.Count(), static_cast<std::size_t>(kScales));
  std::vector<KQ_Link *> links = ConnectAll(sim);
  StagePlu(kRecords);
  ASSERT_EQ(KQ_SetPLU_Window(nullptr, 1), 1);
  // Installed only after the download, so that column 2 holds the upload's texts alone.
  ProgressEvents events;
  events.Install();
  ASSERT_EQ(KQ_GetPLU_Window(0, nullptr, 1), 1);
  for (int i = 0; i < kScales; ++i) {
    EXPECT_EQ(Uploaded(links[i]), Expected(kRecords)) << i;
    const Strings column = events.Column(i, 2);
    ASSERT_FALSE(column.empty()) << i;
    // An upload's last text is a bare count, here "20, Done", without a total or percentage.
    EXPECT_EQ(column.back(), std::to_string(kRecords) + ", Done") << i;
  }
}

TEST_F(WindowSim, FreeDeviceReadsTheClockOnlyOnTheOpenLink) {
  TempDir dir;
  const std::string log = dir.Path("sim.log");
  SimProcess sim({"--log", log});
  KQ_Link *open = KQ_Connect(sim.Address().c_str(), 2000, 2000, 0, 1024, 0);
  ASSERT_NE(open, nullptr);
  // Nothing listens on port 1 of the loopback: the connection is refused.
  KQ_Link *closed = KQ_Connect_NoCheck("127.0.0.1:1", 1000, 1000, 0, 1024, 0);
  ASSERT_NE(closed, nullptr);
  ASSERT_EQ(KQ_IsConnected(closed), 0);
  // The closed link goes in first, so the open one is reached only if KQ_FreeDevice goes on past
  // it.
  ASSERT_EQ(KQ_AddDevice_NoCheck(closed), 1);
  ASSERT_EQ(KQ_AddDevice(open), 1);
  KQ_FreeDevice();
  EXPECT_EQ(KQ_DeviceCount(), 0);
  // Waits for the logged close, so that the goodbye is in the log before the simulator is stopped.
  ASSERT_TRUE(WaitForFileText(log, "conn 1 - closed"));
  EXPECT_EQ(sim.Stop(), 0);
  const std::string text = ReadFile(log);
  // The log spells a tab as a backslash and a t, hence the doubled backslashes, but ends the line
  // with a real newline.
  const std::string tim = "conn 1 < UPL\\tTIM\\t\n";
  const auto at = text.find(tim);
  ASSERT_NE(at, std::string::npos) << text;
  // Searching on from at + 1 shows that the request came just once, so connecting and adding did
  // not send it either.
  EXPECT_EQ(text.find(tim, at + 1), std::string::npos);
  EXPECT_EQ(text.find("conn 2"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantrel::test
