// Downloads against simulated scales that do not take what they are sent:
// one that stops handling lines inside the download or right after it, one
// that hangs up after the END line, one that answers the confirmation late
// or without end. A download reported done is one the scale confirmed, and
// the simulator's record says so; a record the wire would corrupt never
// reaches the scale at all.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "progress_events.h"
#include "sim_files.h"
#include "sim_process.h"
#include "tables/plu.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kIoMs = 300;
// The longest honest call here: two waits of the link on a loaded machine.
constexpr int64_t kBoundMs = 2 * kIoMs + 3000;
constexpr int kRecords = 20;
// What a fresh link sends before the download: the information read.
constexpr int kConnectLines = 2;
constexpr int kDownloadLines = kRecords + 2;

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

template <typename Call>
int64_t Timed(Call &&call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return MsSince(start);
}

KQ_Link *Connect(const SimProcess &sim, std::size_t scale = 0) {
  return KQ_Connect(sim.Address(scale).c_str(), 2000, kIoMs, 0, 65536, 0);
}

PluRecord Item(int number, double price = 1.5) {
  PluRecord plu;
  KQ_InitPLU(&plu);
  plu.Number = number;
  plu.Price = price;
  std::snprintf(plu.Name, sizeof plu.Name, "Item %d", number);
  return plu;
}

void StageItems(int count) {
  KQ_SetFirstPLU();
  for (int i = 1; i <= count; ++i) {
    PluRecord plu = Item(i);
    KQ_SetNextPLU(&plu);
  }
}

std::string Dumped(SimProcess &sim) {
  sim.Stop();
  return sim.Output();
}

class ConfirmedDownload : public testing::Test {
 protected:
  void TearDown() override {
    KQ_SetFirstPLU();
    KQ_FreeDevice();
  }
};

// A scale that keeps the connection and drops what it gets: inside the
// download, after its END line, or only after the confirmation was answered.
TEST_F(ConfirmedDownload, AScaleThatStopsHandlingLinesIsNoSuccess) {
  struct Case {
    int stallAfter;
    int result;
    bool stored;
    bool confirm = true;
  };
  const Case cases[] = {
      {kConnectLines + 5, 0, false},
      {kConnectLines + kDownloadLines, 0, true},
      {kConnectLines + kDownloadLines + 1, 1, true},
      // Without the confirmation the dropping scale passes for one that took it.
      {kConnectLines + 5, 1, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stallAfter);
    SimProcess sim({"--dump", "--stall-after", std::to_string(c.stallAfter)});
    KQ_Link *link = Connect(sim);
    ASSERT_NE(link, nullptr);
    if (!c.confirm) {
      EXPECT_EQ(KQ_SetDownloadConfirm(link, 0), 1);
    }
    StageItems(kRecords);
    int result = -1;
    EXPECT_LT(Timed([&] { result = KQ_SetPLU(link); }), kBoundMs);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
      EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
    }
    EXPECT_EQ(KQ_IsConnected(link), 1);
    KQ_Close(link);
    const std::string last = "PLU\t" + std::to_string(kRecords) + "\t";
    EXPECT_EQ(Dumped(sim).find(last) != std::string::npos, c.stored);
  }
}

TEST_F(ConfirmedDownload, AScaleThatHangsUpAfterTheEndLineIsNoSuccess) {
  SimProcess sim({"--dump", "--close-after", std::to_string(kConnectLines + kDownloadLines)});
  KQ_Link *link = Connect(sim);
  ASSERT_NE(link, nullptr);
  StageItems(kRecords);
  int result = -1;
  EXPECT_LT(Timed([&] { result = KQ_SetPLU(link); }), kBoundMs);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(KQ_IsConnected(link), 0);
  EXPECT_TRUE(KQ_GetLastError() == ECONNRESET || KQ_GetLastError() == EPIPE) << KQ_GetLastError();
  KQ_Close(link);
  // It did take the lines; it only never said so.
  EXPECT_NE(Dumped(sim).find("PLU\t20\t"), std::string::npos);
}

TEST_F(ConfirmedDownload, AConfirmationLaterThanTheTimeOutIsNone) {
  // Half a time-out late: the next call's wait still sees the late answer.
  constexpr int kLinkIoMs = 500;
  for (int lateMs : {100, kLinkIoMs + kLinkIoMs / 2}) {
    SCOPED_TRACE(lateMs);
    SimProcess sim({"--late-ms", std::to_string(lateMs), "--late-table", "TIM"});
    KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, kLinkIoMs, 0, 65536, 0);
    ASSERT_NE(link, nullptr);
    StageItems(kRecords);
    const bool inTime = lateMs < kLinkIoMs;
    EXPECT_EQ(KQ_SetPLU(link), inTime ? 1 : 0);
    if (!inTime) {
      EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
    }
    EXPECT_EQ(KQ_IsConnected(link), 1);
    // Out of step after the time-out, the link still finds its next answer.
    EXPECT_EQ(KQ_GetPLU(link, 0), 1);
    EXPECT_EQ(KQ_GetFirstPLU(link), kRecords);
    KQ_Close(link);
  }
}

// A scale that answers the clock read with lines and never its END line
// holds the call one wait of the link more, and no longer.
TEST_F(ConfirmedDownload, AConfirmationWithoutEndIsBounded) {
  SimProcess sim({"--endless", "TIM"});
  KQ_Link *link = Connect(sim);
  ASSERT_NE(link, nullptr);
  StageItems(1);
  int result = -1;
  EXPECT_LT(Timed([&] { result = KQ_SetPLU(link); }), kBoundMs);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_LT(Timed([&] { KQ_Close(link); }), kBoundMs);
}

// The scale answers the confirmation only after it has stored what came
// before, so another link reads all of it the moment the call returns.
TEST_F(ConfirmedDownload, WhatWasConfirmedIsWhatAnotherLinkReadsAtOnce) {
  SimProcess sim;
  KQ_Link *writer = Connect(sim);
  KQ_Link *reader = Connect(sim);
  ASSERT_TRUE(writer && reader);
  constexpr int kMany = 5000;
  StageItems(kMany);
  ASSERT_EQ(KQ_SetPLU(writer), 1);
  EXPECT_EQ(KQ_GetPLU(reader, 0), 1);
  EXPECT_EQ(KQ_GetFirstPLU(reader), kMany);
  KQ_Close(writer);
  KQ_Close(reader);
}

// In a window run the row of a scale that did not confirm fails with the
// time-out's code; the row of a healthy one succeeds with no code at all.
TEST_F(ConfirmedDownload, AWindowRowWhoseScaleDidNotConfirmFailed) {
  SimProcess healthy;
  // Its labelling reads the information once more before the download.
  SimProcess stalled({"--stall-after", std::to_string(2 * kConnectLines + kDownloadLines)});
  ASSERT_EQ(KQ_AddDevice(Connect(healthy)), 1);
  ASSERT_EQ(KQ_AddDevice(Connect(stalled)), 1);
  StageItems(kRecords);
  ProgressEvents events;
  events.Install();
  EXPECT_LT(Timed([] { EXPECT_EQ(KQ_SetPLU_Window(nullptr, 1), 1); }), kBoundMs);
  EXPECT_EQ(events.Column(0, 2).back(), "20 / 20 (100%), Done");
  EXPECT_EQ(events.Column(1, 2).back(), "20 / 20 (100%), Netowrk error");
  EXPECT_EQ(KQ_GetDeviceResult(0), 1);
  EXPECT_EQ(KQ_GetDeviceError(0), 0);
  EXPECT_EQ(KQ_GetDeviceResult(1), 0);
  EXPECT_EQ(KQ_GetDeviceError(1), ETIMEDOUT);
}

// Whatever the wire would corrupt stops the download before its first
// line, on its own and in a window run: the scale's log has no trace of
// it, the call fails with EINVAL and the staging is as it was.
TEST_F(ConfirmedDownload, ARecordTheWireWouldCorruptNeverReachesTheScale) {
  TempDir dir;
  const std::string log = dir.Path("sim.log");
  SimProcess sim({"--log", log, "--dump"});
  KQ_Link *link = Connect(sim);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_AddDevice(link), 1);
  ProgressEvents events;
  events.Install();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *name;
    double price;
  };
  const Case cases[] = {{"a\tb", 1.0},        {"a\rb", 1.0},    {"a\nb", 1.0},
                        {"ok", std::nan("")}, {"ok", inf},      {"ok", 1e7},
                        {"ok", -1e7},         {"ok", 12345678}, {"ok", 1e9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name) + " " + std::to_string(c.price));
    PluRecord good = Item(1);
    PluRecord bad = Item(2, c.price);
    std::strcpy(bad.Name, c.name);
    KQ_SetFirstPLU();
    KQ_SetNextPLU(&good);
    KQ_SetNextPLU(&bad);
    EXPECT_EQ(KQ_SetPLU(link), 0);
    EXPECT_EQ(KQ_GetLastError(), EINVAL);
    EXPECT_EQ(KQ_SetPLU_Window(nullptr, 1), 1);
    EXPECT_EQ(KQ_GetDeviceResult(0), 0);
    EXPECT_EQ(KQ_GetDeviceError(0), EINVAL);
    const StagingList &staged = PluTable().staging;
    ASSERT_EQ(staged.Count(), 2u);
    EXPECT_EQ(std::memcmp(staged.At(1), &bad, sizeof bad), 0);
    EXPECT_EQ(KQ_IsConnected(link), 1);
  }
  // The largest prices the wire carries still travel.
  KQ_SetFirstPLU();
  for (double price : {9999999.0, -9999999.0}) {
    PluRecord plu = Item(price > 0 ? 3 : 4, price);
    KQ_SetNextPLU(&plu);
  }
  EXPECT_EQ(KQ_SetPLU(link), 1);
  ASSERT_EQ(KQ_ResetDevice(), 1);
  KQ_Close(link);
  const std::string dump = Dumped(sim);
  EXPECT_NE(dump.find("\t9999999,0\t"), std::string::npos);
  EXPECT_NE(dump.find("\t-9999999,0\t"), std::string::npos);
  EXPECT_EQ(dump.find("PLU\t1\t"), std::string::npos);
  const std::string received = ReadFile(log);
  EXPECT_EQ(received.find("< DWL\\tPLU"), received.rfind("< DWL\\tPLU")) << received;
}

// A call that succeeds leaves the calling thread's error as it was: no
// error the library's own checks met on the way (the scale's close at the
// end of KQ_Close, a wait that ended on purpose) shows afterwards.
TEST_F(ConfirmedDownload, ACallThatSucceedsLeavesTheThreadsErrorAsItWas) {
  SimProcess sim;
  auto healthySession = [&] {
    KQ_Link *link = Connect(sim);
    if (!link) return -1;
    StageItems(3);
    if (KQ_SetPLU(link) != 1 || KQ_GetPLU(link, 0) != 1) return -2;
    const int afterCalls = KQ_GetLastError();
    KQ_Close(link);
    return afterCalls == KQ_GetLastError() ? afterCalls : -3;
  };
  int fresh = -1;
  std::thread([&] { fresh = healthySession(); }).join();
  EXPECT_EQ(fresh, 0);
  const std::string closed = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  EXPECT_EQ(KQ_Connect(closed.c_str(), 2000, kIoMs, 0, 1024, 0), nullptr);
  ASSERT_EQ(KQ_GetLastError(), ECONNREFUSED);
  EXPECT_EQ(healthySession(), ECONNREFUSED);
}

}  // namespace
}  // namespace vantrel::test
