// The library against scales that answer late, never end an answer, close
// half-way or fall silent: each call ends within its bound and reports
// only what happened, and the simulator's own record says the same. Bounds are generous, since test machines are loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs call and gives the time it took.
template <typename Call>
int64_t Timed(Call &&call) {
  auto start = Clock::now();
  call();
  return MsSince(start);
}

KQ_Link *Connect(const SimProcess &sim, int ioMs, std::size_t scale = 0) {
  return KQ_Connect(sim.Address(scale).c_str(), 2000, ioMs, 0, 65536, 0);
}

void StagePlus(int count) {
  KQ_SetFirstPLU();
  PluRecord plu;
  for (int i = 1; i <= count; ++i) {
    KQ_InitPLU(&plu);
    plu.Number = i;
    std::snprintf(plu.Name, sizeof plu.Name, "Item %d", i);
    KQ_SetNextPLU(&plu);
  }
}

// What the simulator kept, after it has stopped.
std::string Dumped(SimProcess &sim) {
  sim.Stop();
  return sim.Output();
}

// A scale that streams records and never sends END: the upload ends at its
// record limit (here a million short SCP lines), the link is closed, and
// closing it costs nothing more.
TEST(EndlessScale, AnUploadStopsAtItsLimitAndClosesTheLink) {
  SimProcess sim({"--endless", "SCP"});
  KQ_Link *link = Connect(sim, 2000);
  ASSERT_NE(link, nullptr);
  int result = -1;
  int64_t took = Timed([&] { result = KQ_GetSCP(link, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_LT(took, 30000);
  EXPECT_EQ(KQ_GetLastError(), EMSGSIZE);
  EXPECT_EQ(KQ_IsConnected(link), 0);
  EXPECT_LT(Timed([&] { KQ_Close(link); }), 500);
}

// An information read without end at connect closes the link: KQ_Connect
// gives no link, KQ_Connect_NoCheck one that is not open.
TEST(EndlessScale, KQ_ConnectGivesNoLinkWhenTheInformationNeverEnds) {
  SimProcess sim({"--endless", "INF"});
  KQ_Link *link = nullptr;
  EXPECT_LT(Timed([&] { link = Connect(sim, 2000); }), 30000);
  EXPECT_EQ(link, nullptr);
  KQ_Link *unchecked = KQ_Connect_NoCheck(sim.Address().c_str(), 2000, 2000, 0, 65536, 0);
  ASSERT_NE(unchecked, nullptr);
  EXPECT_EQ(KQ_IsConnected(unchecked), 0);
  KQ_Close(unchecked);
}

// The closing clock read against a clock that trickles lines for ever is
// held for about one wait of the link, not for a million lines.
TEST(EndlessScale, KQ_CloseWaitsAboutOneTimeOutOnATricklingClock) {
  SimProcess sim({"--endless", "TIM", "--delay-ms", "20"});
  KQ_Link *link = Connect(sim, 1000);
  ASSERT_NE(link, nullptr);
  int64_t took = Timed([&] { KQ_Close(link); });
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 4000);
}

// A scale that trickles one record line every 100 ms never lets a wait
// of the link pass; the link's transfer deadline bounds each call on it
// instead, the close included, and leaves the link open but out of step.
TEST(TricklingScale, EveryCallEndsByTheLinksDeadline) {
  constexpr int kDeadlineMs = 600;
  SimProcess sim({"--endless", "PLU", "--delay-ms", "100"});
  KQ_Link *link = Connect(sim, 2000);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_SetTransferDeadline(link, kDeadlineMs), 1);
  int result = -1;
  int64_t took = Timed([&] { result = KQ_GetPLU(link, 0); });
  EXPECT_EQ(result, 0);
  EXPECT_GE(took, kDeadlineMs - 50);
  EXPECT_LT(took, kDeadlineMs + 1000);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_EQ(KQ_IsConnected(link), 1);
  EXPECT_GT(KQ_GetFirstPLU(link), 0);  // what came before the deadline
  // The stale lines go on; the closing read cannot get its answer either.
  EXPECT_LT(Timed([&] { KQ_Close(link); }), kDeadlineMs + 1000);
}

TEST(TricklingScale, TheDeadlineTakesNoValueBelowZeroAndNoLink) {
  EXPECT_EQ(KQ_SetTransferDeadline(nullptr, 100), 0);
  SimProcess sim(std::vector<std::string>{});
  KQ_Link *link = Connect(sim, 2000);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_SetTransferDeadline(link, -1), 0);
  EXPECT_EQ(KQ_SetTransferDeadline(link, 0), 1);
  EXPECT_EQ(KQ_GetPLU(link, 0), 1);
  KQ_Close(link);
}

struct LateCase {
  const char *table;                       // the one answered late
  std::function<int(KQ_Link *)> askLate;   // asks for that table
  std::function<int(KQ_Link *)> askOther;  // another table, answered on time
};

int GetInfoNamed(KQ_Link *link, const char *name) {
  InfoRecord info;
  std::memset(&info, 0, sizeof info);
  if (KQ_GetInfo(link, &info) != 1) return 0;
  return std::strcmp(info.InfText1, name) == 0 ? 1 : 0;
}

int GetOnePlu(KQ_Link *link) {
  if (KQ_GetPLU(link, 0) != 1) return 0;
  PluRecord plu;
  return KQ_GetFirstPLU(link) == 1 && KQ_GetNextPLU(link, &plu) == 1 && plu.Number == 1 ? 1 : 0;
}

int GetSimClock(KQ_Link *link) {
  TimeRecord t{};
  if (KQ_GetTime(link, &t) != 1) return 0;
  return t.Year == 2031 && t.Month == 7 ? 1 : 0;
}

int GetRwSpec(KQ_Link *link) {
  int value = 0;
  return KQ_GetRWSpec(link, 3, &value) == 1 && value == 77 ? 1 : 0;
}

// A scale answers one request later than the link waits: that call fails,
// and neither the next call of another kind nor the next of the same kind
// takes the late answer for its own.
TEST(LateScale, ALateAnswerIsNeverTakenForTheNextOne) {
  const LateCase cases[] = {
      {"PLU", GetOnePlu, [](KQ_Link *l) { return GetInfoNamed(l, "Late"); }},
      {"TIM", GetSimClock, GetOnePlu},
      {"RWS", GetRwSpec, GetSimClock},
      {"REP", [](KQ_Link *l) { return KQ_GetReport(l, 0) == -1 ? 1 : 0; }, GetRwSpec},
      {"INF", [](KQ_Link *l) { return GetInfoNamed(l, "Late"); }, GetOnePlu},
  };
  // Late enough to miss the first wait, early enough for the second.
  constexpr int kIoMs = 500;
  for (const LateCase &c : cases) {
    SCOPED_TRACE(c.table);
    // The information read at connect is an upload too: the late one is
    // the first asked for after it, on the second connection.
    SimProcess sim(
        {"--name", "Late", "--late-ms", "800", "--late-table", c.table, "--fault-conn", "2"});
    {
      KQ_Link *seed = Connect(sim, 2000);
      ASSERT_NE(seed, nullptr);
      StagePlus(1);
      ASSERT_EQ(KQ_SetPLU(seed), 1);
      TimeRecord t{2031, 7, 1, 12, 0, 0};
      ASSERT_EQ(KQ_SetTime(seed, &t), 1);
      ASSERT_EQ(KQ_SetRWSpec(seed, 3, 77), 1);
      KQ_Close(seed);
    }
    KQ_Link *link = Connect(sim, kIoMs);
    ASSERT_NE(link, nullptr);
    int result = -1;
    // Late at connect itself, the information read leaves the link out of
    // step, as a failed call would.
    if (std::strcmp(c.table, "INF") != 0) {
      int64_t took = Timed([&] { result = c.askLate(link); });
      EXPECT_EQ(result, 0);
      EXPECT_LT(took, kIoMs + 1000);
    }
    EXPECT_EQ(KQ_IsConnected(link), 1);  // a time-out leaves the link open
    EXPECT_EQ(c.askOther(link), 1);
    EXPECT_EQ(c.askLate(link), 1);
    EXPECT_EQ(c.askOther(link), 1);
    KQ_Close(link);
  }
  KQ_SetFirstPLU();
}

// A scale that closes after five lines of a download stored nothing of it:
// the download fails and the link is not open, in both send modes. A short
// plain download is all sent before the scale has read its first line; the
// exchange that confirms the download meets the scale's reset.
TEST(VanishingScale, ADownloadToAScaleThatClosedIsNoSuccess) {
  struct Case {
    std::vector<std::string> args;
    int records;
  };
  const Case cases[] = {
      // More than the socket buffers hold, so the close is met on the way.
      {{"--close-after", "5", "--fault-conn", "2"}, 3000},
      {{"--close-after", "5", "--fault-conn", "2"}, 20},
      {{"--close-after", "5", "--fault-conn", "2", "--connect-type", "1", "--allowance", "200"},
       20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.size());
    SimProcess sim(c.args);
    KQ_Link *first = Connect(sim, 2000);  // connection 1: no faults
    KQ_Close(first);
    KQ_Link *link = Connect(sim, 2000);
    ASSERT_NE(link, nullptr);
    StagePlus(c.records);
    int result = -1;
    int64_t took = Timed([&] { result = KQ_SetPLU(link); });
    EXPECT_EQ(result, 0);
    EXPECT_LT(took, 10000);
    EXPECT_EQ(KQ_IsConnected(link), 0);
    EXPECT_EQ(KQ_GetLastError() == ECONNRESET || KQ_GetLastError() == EPIPE, true)
        << KQ_GetLastError();
    KQ_Close(link);
    EXPECT_EQ(Dumped(sim).find("PLU\t1\t"), std::string::npos);
  }
  KQ_SetFirstPLU();
}

// A flow-controlled scale that stops answering costs its allowance wait
// once: the link is closed then, and every later call fails at once.
TEST(SilentFlowScale, TheFirstFailedRequestClosesTheLink) {
  constexpr int kIoMs = 100;
  SimProcess sim({"--connect-type", "1", "--stall-after", "1"});
  KQ_Link *link = Connect(sim, kIoMs);
  ASSERT_NE(link, nullptr);
  StagePlus(1);
  int result = -1;
  int64_t took = Timed([&] { result = KQ_SetPLU(link); });
  EXPECT_EQ(result, 0);
  EXPECT_GE(took, 12 * kIoMs - 50);  // six attempts of two passes, as ever
  EXPECT_LT(took, 12 * kIoMs + 3000);
  EXPECT_EQ(KQ_IsConnected(link), 0);
  EXPECT_EQ(KQ_GetLastError(), ETIMEDOUT);
  EXPECT_LT(Timed([&] { EXPECT_EQ(KQ_GetPLU(link, 0), 0); }), 50);
  EXPECT_LT(Timed([&] { KQ_Close(link); }), 50);
  KQ_SetFirstPLU();
}

// Three silent scales in the device list close side by side: the call
// takes about as long as one of them, not three. One takes a wait of the
// link for its clock reading, the flow-control requests included.
TEST(SilentFlowScale, KQ_FreeDeviceClosesSilentScalesSideBySide) {
  constexpr int kIoMs = 300;
  constexpr int kOneLink = kIoMs;
  SimProcess sim({"--count", "3", "--connect-type", "1", "--stall-after", "1"});
  KQ_ResetDevice();
  for (std::size_t i = 0; i < 3; ++i) {
    KQ_Link *link = Connect(sim, kIoMs, i);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(KQ_AddDevice(link), 1);
  }
  int64_t took = Timed([] { KQ_FreeDevice(); });
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_GE(took, kOneLink - 50);
  EXPECT_LT(took, 2 * kOneLink);
}

// A flow-controlled scale that ends its lines the escaped way from its
// first answer on is recognised at connect, and uploads from it work.
TEST(EscapedScale, KQ_ConnectFindsTheFlowControlledModeFromEscapedLineEnds) {
  SimProcess sim({"--connect-type", "1", "--line-end", "escaped"});
  KQ_Link *link = Connect(sim, 1000);
  ASSERT_NE(link, nullptr);
  StagePlus(2);
  ASSERT_EQ(KQ_SetPLU(link), 1);
  int result = -1;
  int64_t took = Timed([&] { result = KQ_GetPLU(link, 0); });
  EXPECT_EQ(result, 1);
  EXPECT_LT(took, 900);  // a plain-mode link would wait out its time-out
  EXPECT_EQ(KQ_GetFirstPLU(link), 2);
  KQ_Close(link);
  KQ_SetFirstPLU();
}

}  // namespace
}  // namespace vantrel::test
