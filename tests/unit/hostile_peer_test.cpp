// Uploads against answers that come late, never end or lie, and downloads
// to a scale that has gone: over an in-memory link, byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_read.h"
#include "protocol/transfer.h"
#include "tables/clock.h"
#include "scratch_folder.h"
#include "test_link.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// A receive that times out leaves the link out of step, as a late answer
// would after KQ_GetPLU gave up on it.
void TimeOutOnce(TestLink &link) {
  ASSERT_EQ(KQ_GetPLU(link.Handle(), 0), 0);
  ASSERT_TRUE(link.exchange.outOfStep);
  link.sent.clear();
}

struct StaleCase {
  const char *name;
  std::vector<std::string> answer;  // what arrives after the next request
  int result;
  const char *infText1;  // what the record holds afterwards
  bool outOfStepAfter;
};

TEST(OutOfStepLink, AStaleAnswerEndsAtAnEndNamingAnotherTable) {
  const StaleCase cases[] = {
      {"stale PLU answer then ours",
       {"PLU\t1\tStale\t", "END\tPLU\t", "INF\tShop\tB\t1\tC\t", "END\tINF\t"},
       1,
       "Shop",
       false},
      {"our own END ends at once", {"INF\tShop\tB\t1\tC\t", "END\tINF\t"}, 1, "Shop", false},
      {"a bare END ends at once", {"INF\tShop\tB\t1\tC\t", "END\t"}, 1, "Shop", false},
      {"stale lines are not ours",
       {"INF\tStale\tB\t1\tC\t", "END\tPLU\t", "INF\tShop\tB\t1\tC\t", "END\tINF\t"},
       1,
       "Shop",
       false},
      {"a stale answer alone is no answer", {"PLU\t1\tStale\t", "END\tPLU\t"}, 0, "", true},
  };
  for (const StaleCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestLink link;
    TimeOutOnce(link);
    for (const std::string &line : c.answer) link.Answer(line);
    InfoRecord info;
    std::memset(&info, 0x55, sizeof info);
    EXPECT_EQ(KQ_GetInfo(link.Handle(), &info), c.result);
    EXPECT_EQ(link.discards, 1);
    if (c.result == 1) {
      EXPECT_EQ(link.Wire(), "UPL\tINF\t\r\nUPL\tEND\t\r\n");
      EXPECT_STREQ(info.InfText1, c.infText1);
    }
    EXPECT_EQ(link.exchange.outOfStep, c.outOfStepAfter);
    EXPECT_TRUE(link.IsOpen());
  }
}

// Held lines of a nested answer are replayed through the nesting rules once
// the answer turns out to be ours: the END inside the report stays inside.
TEST(OutOfStepLink, AHeldNestedAnswerKeepsItsInnerEnd) {
  TestLink link;
  TimeOutOnce(link);
  link.Answer("REP\t12\t3\t4\t10\t20\t30\t7\t")
      .Answer("RES\t1\t")
      .Answer("END\tREP\t")  // inside the block: ends the stale check only
      .Answer("RES\t2\t")
      .Answer("REE\t")
      .Answer("END\tREP\t");
  EXPECT_EQ(KQ_GetReport(link.Handle(), 1), 7);
  EXPECT_FALSE(link.exchange.outOfStep);
  ASSERT_EQ(KQ_GetFirstReport(link.Handle()), 2);
}

// In step, an END for another table is the end of some other command's
// answer: the upload stops there, keeping what came, and the rest of that
// answer is skipped by the next upload instead of being taken for its own.
TEST(InStepLink, AnEndForAnotherTableFailsTheUploadAndPutsTheLinkOutOfStep) {
  TestLink link;
  for (int i = 1; i <= 5; ++i) link.Answer("PLU\t" + std::to_string(i) + "\t");
  link.Answer("END\tBAR\t");
  for (int i = 6; i <= 10; ++i) link.Answer("PLU\t" + std::to_string(i) + "\t");
  link.Answer("END\tPLU\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 0), 0);
  EXPECT_EQ(KQ_GetFirstPLU(link.Handle()), 5);
  EXPECT_TRUE(link.exchange.outOfStep);
  EXPECT_EQ(link.Wire(), "UPL\tPLU\t0\t\r\n");  // no acknowledgement
  link.sent.clear();
  link.Answer("BAR\t7\t").Answer("END\tBAR\t");
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 1);
  EXPECT_FALSE(link.exchange.outOfStep);
  EXPECT_EQ(link.Wire(), "UPL\tBAR\t0\t\r\nUPL\tEND\t\r\n");
}

TEST(InStepLink, TheEndsAnUploadMayHave) {
  struct Case {
    const char *name;
    std::function<int(KQ_Link *)> run;
    std::vector<std::string> answer;
    int result;
  } cases[] = {
      {"END alone", [](KQ_Link *l) { return KQ_GetPLU(l, 0); }, {"PLU\t1\t", "END"}, 1},
      {"END with its table", [](KQ_Link *l) { return KQ_GetPLU(l, 0); }, {"END\tPLU\t"}, 1},
      {"END with an empty field", [](KQ_Link *l) { return KQ_GetPLU(l, 0); }, {"END\t\t"}, 1},
      {"END of another table", [](KQ_Link *l) { return KQ_GetPLU(l, 0); }, {"END\tBAR\t"}, 0},
      {"a report ends with its kinds",
       [](KQ_Link *l) { return KQ_GetReport(l, 1); },
       {"REP\t1\t1\t1\t0\t0\t0\t4\t", "REE\t", "END\tREE\t"},
       4},
      {"inside a report another table's END fails",
       [](KQ_Link *l) { return KQ_GetReport(l, 1); },
       {"REP\t1\t1\t1\t0\t0\t0\t4\t", "END\tPLU\t", "REE\t", "END\tREP\t"},
       0},
      {"a print format ends with its kinds",
       [](KQ_Link *l) { return KQ_GetPrintFormat(l, 0); },
       {"LAB\t1\t", "LAE\t", "END\tLAE\t"},
       1},
      {"the information ends with either line's code",
       [](KQ_Link *l) {
         InfoRecord info;
         return KQ_GetInfo(l, &info);
       },
       {"INA\ta\t", "END\tINA\t"},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestLink link;
    for (const std::string &line : c.answer) link.Answer(line);
    EXPECT_EQ(c.run(link.Handle()), c.result);
    EXPECT_EQ(link.exchange.outOfStep, c.result == 0);
    EXPECT_TRUE(link.IsOpen());
  }
}

TEST(OutOfStepLink, TheClockIsNotTheHostsOwnAfterAStaleAnswer) {
  TestLink link;
  TimeOutOnce(link);
  link.Answer("INF\tShop\t")
      .Answer("END\tINF\t")
      .Answer("TIM\t20\t1\t2\t3\t4\t5\t")
      .Answer("END\tTIM\t");
  TimeRecord t{};
  ASSERT_EQ(KQ_GetTime(link.Handle(), &t), 1);
  EXPECT_EQ(t.Year, 2020);
  EXPECT_EQ(t.Second, 5);
}

class UploadLimit : public ::testing::Test {
 protected:
  void SetUp() override { TheUploadLimits() = {3, std::size_t{1} << 30}; }
  void TearDown() override { TheUploadLimits() = {}; }
};

TEST_F(UploadLimit, AnUploadBeyondItsRecordsFailsAndAbandonsTheLink) {
  TestLink link;
  for (int i = 1; i <= 5; ++i) link.Answer("PLU\t" + std::to_string(i) + "\t");
  link.Answer("END\tPLU\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 0), 0);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.Wire(), "UPL\tPLU\t0\t\r\n");  // no acknowledgement
  EXPECT_EQ(link.receiveCalls, 4);
}

TEST_F(UploadLimit, TheByteLimitCountsTheRecordEachLineFills) {
  // Three PLU lines fit the record limit but not 3 x 2352 bytes.
  TheUploadLimits() = {100, 2 * sizeof(PluRecord)};
  TestLink link;
  link.Answer("PLU\t1\t").Answer("PLU\t2\t").Answer("PLU\t3\t").Answer("END\tPLU\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 0), 0);
  EXPECT_FALSE(link.IsOpen());
  // An information read fills no list: only line lengths count.
  TestLink info;
  info.Answer("INF\ta\t").Answer("INF\tb\t").Answer("END\tINF\t");
  InfoRecord record;
  EXPECT_EQ(KQ_GetInfo(info.Handle(), &record), 1);
}

// Every kind of upload, each answering with the given lines.
struct UploadKind {
  const char *name;
  std::function<int(KQ_Link *)> run;
};
const UploadKind kUploadKinds[] = {
    {"flat", [](KQ_Link *l) { return KQ_GetPLU(l, 0); }},
    {"report", [](KQ_Link *l) { return KQ_GetReport(l, 1) != 0 ? 1 : 0; }},
    {"print format", [](KQ_Link *l) { return KQ_GetPrintFormat(l, 0); }},
    {"info",
     [](KQ_Link *l) {
       InfoRecord info;
       return KQ_GetInfo(l, &info);
     }},
    {"clock",
     [](KQ_Link *l) {
       TimeRecord t;
       return KQ_GetTime(l, &t);
     }},
    {"RW value",
     [](KQ_Link *l) {
       int value = 0;
       return KQ_GetRWSpec(l, 3, &value);
     }},
};

TEST_F(UploadLimit, EmptyLinesCountAgainstTheLimits) {
  for (const UploadKind &kind : kUploadKinds) {
    SCOPED_TRACE(kind.name);
    TestLink link;
    for (int i = 0; i < 4; ++i) link.Answer("");
    link.Answer("END\t");
    EXPECT_EQ(kind.run(link.Handle()), 0);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_EQ(link.receiveCalls, 4);
  }
}

TEST(CallDeadline, EmptyLinesMeetTheDeadlineToo) {
  for (const UploadKind &kind : kUploadKinds) {
    SCOPED_TRACE(kind.name);
    TestLink link;
    ASSERT_EQ(KQ_SetTransferDeadline(link.Handle(), 20), 1);
    // Each receive takes a few ms: the empty lines alone outlast the
    // call's 20 ms.
    link.receiveDelayMs = 5;
    for (int i = 0; i < 100; ++i) link.Answer("");
    link.Answer("END\t");
    EXPECT_EQ(kind.run(link.Handle()), 0);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.exchange.outOfStep);
    EXPECT_LT(link.receiveCalls, 20);
    EXPECT_EQ(KQ_GetLastError(), platform::TimedOutError());
  }
}

// All uploads of the process share one total: what a link's list holds
// keeps counting until the link goes, and the upload that would pass the
// total fails like one beyond its own limits. Each line counts as a
// record, the END line too.
TEST_F(UploadLimit, AllUploadsTogetherStayWithinTheProcessTotal) {
  constexpr std::size_t kLine = sizeof(PluRecord);
  TheUploadLimits() = {100, std::size_t{1} << 30, 4 * kLine};
  const std::size_t before = UploadCharge::Held();
  auto answer = [](TestLink &link, int records) {
    for (int i = 1; i <= records; ++i) link.Answer("PLU\t" + std::to_string(i) + "\t");
    link.Answer("END\tPLU\t");
  };
  TestLink a;
  answer(a, 2);
  ASSERT_EQ(KQ_GetPLU(a.Handle(), 0), 1);  // three lines held
  {
    TestLink b;
    answer(b, 2);
    EXPECT_EQ(KQ_GetPLU(b.Handle(), 0), 0);
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(b.receiveCalls, 2);
    EXPECT_EQ(KQ_GetFirstPLU(b.Handle()), 0);
    TestLink c;
    answer(c, 1);
    EXPECT_EQ(KQ_GetPLU(c.Handle(), 0), 0);
    EXPECT_EQ(c.receiveCalls, 1);
  }
  // b's line went with b; a's list keeps its three, also through a smaller
  // upload into it, since the list keeps its memory.
  answer(a, 1);
  ASSERT_EQ(KQ_GetPLU(a.Handle(), 0), 1);
  TestLink d;
  answer(d, 0);
  EXPECT_EQ(KQ_GetPLU(d.Handle(), 0), 1);
  EXPECT_EQ(UploadCharge::Held(), before + 4 * kLine);
  // Single values fill no list; what they count goes when they are done.
  TestLink clock;
  clock.Answer("TIM\t20\t1\t2\t3\t4\t5\t").Answer("END\tTIM\t");
  TimeRecord t;
  EXPECT_EQ(KQ_GetTime(clock.Handle(), &t), 0);  // the total is full
  EXPECT_EQ(UploadCharge::Held(), before + 4 * kLine);
}

TEST_F(UploadLimit, TheHostSetsTheLimitsZeroKeepsAValue) {
  EXPECT_EQ(KQ_SetUploadLimits(10, 0, 1 << 20), 1);
  EXPECT_EQ(TheUploadLimits().maxRecords, 10u);
  EXPECT_EQ(TheUploadLimits().maxBytes, std::size_t{1} << 30);  // kept from SetUp
  EXPECT_EQ(TheUploadLimits().maxTotalBytes, std::size_t{1} << 20);
  EXPECT_EQ(KQ_SetUploadLimits(5, -1, 0), 0);
  EXPECT_EQ(TheUploadLimits().maxRecords, 10u);
  EXPECT_EQ(UploadLimits{}.maxTotalBytes,
            sizeof(void *) >= 8 ? std::size_t{2} << 30 : std::size_t{512} << 20);
}

TEST_F(UploadLimit, AnUploadWithinTheLimitsIsUntouched) {
  TestLink link;
  link.Answer("PLU\t1\t").Answer("PLU\t2\t").Answer("END\tPLU\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 0), 1);
  EXPECT_EQ(KQ_GetFirstPLU(link.Handle()), 2);
}

TEST(CallDeadline, AnUploadPastTheDeadlineFailsOutOfStep) {
  TestLink link;
  link.exchange.deadline.Tighten(platform::MonotonicMs() - 1);
  link.Answer("TIM\t20\t1\t2\t3\t4\t5\t").Answer("END\tTIM\t");
  TimeRecord t{};
  platform::SetLastSocketError(0);
  EXPECT_FALSE(UploadTime(link, t));
  EXPECT_TRUE(link.IsOpen());
  EXPECT_TRUE(link.exchange.outOfStep);
  EXPECT_EQ(platform::LastSocketError(), platform::TimedOutError());
  EXPECT_EQ(link.Wire(), "UPL\tTIM\t\r\n");  // no acknowledgement
}

TEST(DownloadToAGoneScale, FailsAfterTheEndLineAndAlongTheWay) {
  KQ_SetFirstPLU();
  PluRecord plu;
  KQ_InitPLU(&plu);
  for (std::size_t i = 0; i < 2 * kLinesPerCloseCheck; ++i) KQ_SetNextPLU(&plu);
  TestLink link;
  link.peerGone = true;
  EXPECT_EQ(KQ_SetPLU(link.Handle()), 0);
  // Found gone at the first check, before the 257th record line.
  EXPECT_EQ(link.sent.size(), 1 + kLinesPerCloseCheck);
  TestLink info;
  info.peerGone = true;
  InfoRecord record{};
  EXPECT_EQ(KQ_SetInfo(info.Handle(), &record), 0);
  EXPECT_EQ(info.sent.size(), 3u);  // all sent; the check comes after END
  KQ_SetFirstPLU();
}

// Files that are no regular file, or too large, are refused at once instead
// of being read until memory runs out (or, for a pipe, waited on for ever).
TEST(ReadFiles, DevicesPipesAndHugeFilesAreRefused) {
  ScratchFolder dir;
  ASSERT_TRUE(dir.Ok());
  std::string pipe = dir.Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string huge = dir.Path("huge");
  std::filesystem::resize_file(dir.Write("huge", ""), platform::kMaxReadFileBytes + 1);  // sparse
  std::string fits = dir.Write("fits", "CUS\nID\t0\n");
  const int64_t start = platform::MonotonicMs();
  for (const std::string &path : {std::string("/dev/zero"), pipe, huge}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(KQ_LoadFont(path.c_str()), 0);
    EXPECT_EQ(KQ_LoadBitmap(1, path.c_str()), 0);
    EXPECT_EQ(KQ_LoadCustom(path.c_str()), 0);
    EXPECT_EQ(KQ_OpenFile(path.c_str(), nullptr), nullptr);
  }
  EXPECT_LT(platform::MonotonicMs() - start, 2000);
  EXPECT_EQ(KQ_LoadFont(fits.c_str()), 1);  // a regular file within the bound
}

}  // namespace
}  // namespace vantrel::test
