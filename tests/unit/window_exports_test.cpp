// The window variants through their exports, reported to a progress
// handler: titles, the empty and null device lists, the signed n of the
// upload workers and the TS1 clear worker's -1.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "progress_events.h"
#include "scratch_folder.h"
#include "tables/font_bitmap.h"
#include "test_link.h"

namespace vantrel::test {
namespace {

using Strings = std::vector<std::string>;

// Every test starts with an empty device list and a recorder in place of a window. The list sits
// behind the exports, outside the fixture, so it is emptied on both sides of a test; entries left
// over would add rows to the next run.
class WindowExports : public ::testing::Test {
 protected:
  void SetUp() override {
    KQ_ResetDevice();
    events.Install();
  }
  void TearDown() override { KQ_ResetDevice(); }
  ProgressEvents events;
};

// With no entries a run returns 0 and posts nothing, not even its caption. The report call passes
// 0 as its last argument, so auto-close being off does not make an empty run wait either.
TEST_F(WindowExports, AnEmptyDeviceListOpensNothing) {
  EXPECT_EQ(KQ_DeviceCount(), 0);
  EXPECT_EQ(KQ_SetPLU_Window(nullptr, 1), 0);
  EXPECT_EQ(KQ_GetReport_Window(1, nullptr, 0), 0);
  EXPECT_TRUE(events.all.empty());
}

// The run returns 1 although its one row failed: the return value says that a run took place, not
// how the rows ended. No name cell is posted for such a row, so column 1 is missing from the
// events.
TEST_F(WindowExports, ANullEntryIsAnUnknownRowEndingInNetworkError) {
  ASSERT_EQ(KQ_AddDevice_NoCheck(nullptr), 1);
  EXPECT_EQ(KQ_SetPLU_Window(nullptr, 0), 1);
  EXPECT_EQ(events.all, (Strings{"caption Download PLU -1 -1", "cell 0 0 unknown",
                                 "cell 0 2 Netowrk error", "finished -1 -1 null"}));
}

TEST_F(WindowExports, EachVariantShowsItsTitle) {
  struct Case {
    const char *title;
    std::function<int()> run;
  } cases[] = {
      {"Download PLU", [] { return KQ_SetPLU_Window(nullptr, 1); }},
      {"Upload PLU", [] { return KQ_GetPLU_Window(0, nullptr, 1); }},
      {"Download TC1", [] { return KQ_SetTC1_Window(nullptr, 1); }},
      {"Upload TC1", [] { return KQ_GetTC1_Window(0, nullptr, 1); }},
      {"Download TC1", [] { return KQ_SetTS1_Window(nullptr, 1); }},
      {"Upload TC1", [] { return KQ_GetTS1_Window(0, nullptr, 1); }},
      {"Upload TC1", [] { return KQ_GetTS1_Clear_Window(nullptr, 1); }},
      {"Upload Report", [] { return KQ_GetReport_Window(0, nullptr, 1); }},
      {"Upload Report", [] { return KQ_GetReport_Clear_Window(nullptr, 1); }},
      {"Download Print Format", [] { return KQ_SetPrintFormat_Window(nullptr, 1); }},
      {"Upload Print Format", [] { return KQ_GetPrintFormat_Window(0, nullptr, 1); }},
      {"Download Font", [] { return KQ_SetFont_Window(nullptr, 1); }},
      {"Download Bitmap", [] { return KQ_SetBitmap_Window(nullptr, 1); }},
  };
  // A null entry is enough to get past the empty-list check, so the caption can be tested without
  // scripting a scale. The same entry serves all cases, since a run leaves the list as it was.
  KQ_AddDevice_NoCheck(nullptr);
  for (const auto &c : cases) {
    events.all.clear();
    EXPECT_EQ(c.run(), 1) << c.title;
    // Stops the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(events.all.empty());
    EXPECT_EQ(events.all.front(), std::string("caption ") + c.title + " -1 -1");
    EXPECT_EQ(events.all.back(), "finished -1 -1 null") << c.title;
  }
}

// Answers the information upload of the window's opening; a link that is
// not TCP has no peer address, so its row is still "unknown".
void AnswerInfo(TestLink &link) {
  link.Answer("INA\tM\tV\t0\t").Answer("INF\tShop\tScale\t3\t\t").Answer("END\tINF\t");
}

// One upload run: the answers are queued after those for the window's opening, and sentAfterInfo
// leaves out the two lines the opening sends. The final text is compared with the last one posted
// to the progress cell.
struct UploadCase {
  const char *name;
  std::function<int()> run;
  Strings answers;
  Strings sentAfterInfo;
  const char *finalText;
};

// The closing UPL END line goes out once the scale has sent its END. In the failed TS1 case the
// script runs dry after one record, so that line is missing and the count of 1 stays in front of
// the error text.
TEST_F(WindowExports, UploadWorkersWriteNSignedAndReportTheirCounts) {
  const UploadCase cases[] = {
      {"PLU",
       [] { return KQ_GetPLU_Window(-1, nullptr, 1); },
       {"PLU\t1\t", "PLU\t2\t", "END\tPLU\t"},
       {"UPL\tPLU\t-1\t\r\n", "UPL\tEND\t\r\n"},
       "2, Done"},
      {"TC1",
       [] { return KQ_GetTC1_Window(-2, nullptr, 1); },
       {"TC1\t1\t", "END\tTC1\t"},
       {"UPL\tTC1\t-2\t\r\n", "UPL\tEND\t\r\n"},
       "1, Done"},
      // No numbered record: the upload's -1 still counts as success, and
      // the clear rule clears with 0.
      {"TS1 clear",
       [] { return KQ_GetTS1_Clear_Window(nullptr, 1); },
       {"END\tTS1\t"},
       {"UPL\tTS1\t0\t\r\n", "UPL\tEND\t\r\n", "CLR\tTS1\t0\t\r\n", "CLR\tEND\t\r\n"},
       "Done"},
      {"TS1 failed",
       [] { return KQ_GetTS1_Window(-1, nullptr, 1); },
       {"TS1\t0\t1\t1\t"},
       {"UPL\tTS1\t-1\t\r\n"},
       "1, Netowrk error"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TestLink link;
    // The opening's answers must be queued first, because the link hands out its script in order
    // and the window asks for the scale's information before the worker starts.
    AnswerInfo(link);
    for (const auto &a : c.answers) link.Answer(a);
    // The list still holds the handle of the previous case's link, which was destroyed at the end
    // of that pass, so it has to go before the next run.
    KQ_ResetDevice();
    ASSERT_EQ(KQ_AddDevice(link.Handle()), 1);
    events.all.clear();
    EXPECT_EQ(c.run(), 1);
    // Guards the iterators begin() + 2 below, which would be invalid with fewer than two sent
    // lines.
    ASSERT_GE(link.sent.size(), 2u);
    EXPECT_EQ(Strings(link.sent.begin(), link.sent.begin() + 2),
              (Strings{"UPL\tINF\t\r\n", "UPL\tEND\t\r\n"}));
    EXPECT_EQ(Strings(link.sent.begin() + 2, link.sent.end()), c.sentAfterInfo);
    const Strings progress = events.Column(0, 2);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), c.finalText);
    EXPECT_EQ(events.Column(0, 0), Strings{"unknown"});
  }
}

// The workers that are not plain flat tables, and the empty staging list,
// seen the way a host sees them: the lines each scale gets and every text of
// its progress cell.
struct WorkerCase {
  const char *name;
  // Loads tables or queues more answers. It is called after the opening's answers are queued, so
  // what it adds to the link is read by the worker.
  std::function<void(TestLink &)> prepare;
  std::function<int()> run;
  Strings sentAfterInfo;
  Strings progress;
};

TEST_F(WindowExports, WorkersPostOneTextPerUnitAndNothingAfterTheEnd) {
  test::ScratchFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string font = folder.Write("font.bin", std::string(1500, '\x12'));
  const std::string bitmap = folder.Write("bitmap.bin", "\x01");
  std::string fontText;
  // Each byte travels as two letters, one per half byte, counted up from '@': 0x12 becomes "AB"
  // and 0x01 becomes "@A". The 1500 bytes therefore make 3000 letters, sent as pieces of 1024,
  // 1024 and 952, and the progress counts letters, not bytes.
  for (int i = 0; i < 1500; ++i) fontText += "AB";
  const WorkerCase cases[] = {
      {"empty PLU staging",
       [](TestLink &) { KQ_SetFirstPLU(); },
       [] { return KQ_SetPLU_Window(nullptr, 1); },
       {"DWL\tPLU\t\r\n", "END\tPLU\t\r\n"},
       {"Done"}},
      {"font",
       [&](TestLink &) { ASSERT_EQ(KQ_LoadFont(font.c_str()), 1); },
       [] { return KQ_SetFont_Window(nullptr, 1); },
       {"DWL\tFNT\t\r\n", "FNT\t", fontText.substr(0, 1024), fontText.substr(1024, 1024),
        fontText.substr(2048), "\t\r\n", "END\tFNT\t\r\n"},
       {"1024 / 3000 (34%)", "2048 / 3000 (68%)", "3000 / 3000 (100%)",
        "3000 / 3000 (100%), Done"}},
      {"bitmaps in slots 2 and 7",
       [&](TestLink &) {
         // Progress shows the slot number out of 15, not the number of bitmaps sent: slot 2 gives
         // 2 * 100 / 15 = 13% and slot 7 gives 46%. Empty slots send no line and post no text.
         ASSERT_EQ(KQ_LoadBitmap(2, bitmap.c_str()), 1);
         ASSERT_EQ(KQ_LoadBitmap(7, bitmap.c_str()), 1);
       },
       [] { return KQ_SetBitmap_Window(nullptr, 1); },
       {"DWL\tBMP\t\r\n", "BMP\t2\t", "@A", "\t\r\n", "BMP\t7\t", "@A", "\t\r\n", "END\tBMP\t\r\n"},
       {"2 / 15 (13%)", "7 / 15 (46%)", "7 / 15 (46%), Done"}},
      {"report clear",
       [](TestLink &link) {
         // RES lines are counted across both reports, REP and REE lines are not, which gives 1, 2,
         // 3. The clear line carries 5, the last field of the first report, and not the 3 of the
         // second.
         link.Answer("REP\t12\t1\t1\t0\t0\t0\t5\t").Answer("RES\t1\t").Answer("RES\t2\t");
         link.Answer("REE\t").Answer("REP\t12\t1\t1\t0\t0\t0\t3\t").Answer("RES\t3\t");
         link.Answer("REE\t").Answer("END\t");
       },
       [] { return KQ_GetReport_Clear_Window(nullptr, 1); },
       {"UPL\tREP\t1\t\r\n", "UPL\tEND\t\r\n", "CLR\tREP\t5\t\r\n", "CLR\tEND\t\r\n"},
       {"1", "2", "3", "3, Done"}},
      {"report upload failing inside a report",
       [](TestLink &link) {
         // END arrives before the REE that would close the report, so the upload fails: no UPL END
         // is sent, and the one RES line already counted stays in the text.
         link.Answer("REP\t12\t1\t1\t0\t0\t0\t5\t").Answer("RES\t1\t").Answer("END\t");
       },
       [] { return KQ_GetReport_Window(-1, nullptr, 1); },
       {"UPL\tREP\t-1\t\r\n"},
       {"1", "1, Netowrk error"}},
      {"print format upload",
       [](TestLink &link) {
         // Here the unit is the label, not the line: the LAS line adds nothing, and label 6 counts
         // although it has no LAS line at all.
         link.Answer("LAB\t4\t").Answer("LAS\t1\t").Answer("LAE\t").Answer("LAB\t6\t");
         link.Answer("LAE\t").Answer("END\t");
       },
       [] { return KQ_GetPrintFormat_Window(-1, nullptr, 1); },
       {"UPL\tLAB\t-1\t\r\n", "UPL\tEND\t\r\n"},
       {"1", "2", "2, Done"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The font and bitmap slots are shared by the whole process. Without this, what one case
    // loaded would still be there for the next, so it must come before prepare.
    TheFontBitmaps() = {};
    TestLink link;
    AnswerInfo(link);
    c.prepare(link);
    KQ_ResetDevice();
    ASSERT_EQ(KQ_AddDevice(link.Handle()), 1);
    events.all.clear();
    EXPECT_EQ(c.run(), 1);
    ASSERT_GE(link.sent.size(), 2u);
    EXPECT_EQ(Strings(link.sent.begin() + 2, link.sent.end()), c.sentAfterInfo);
    EXPECT_EQ(events.Column(0, 2), c.progress);
  }
  TheFontBitmaps() = {};
}

TEST_F(WindowExports, WithoutAHandlerOrADisplayTheRunIsHeadlessAndReturnsWhateverAutoClose) {
  // SetUp installed the recorder, and a handler takes precedence over the display, so it has to be
  // removed before the headless path can be reached.
  KQ_SetProgressHandler(nullptr, nullptr);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TestLink link;
  AnswerInfo(link);
  link.Answer("END\tTC1\t");
  KQ_AddDevice(link.Handle());
  EXPECT_EQ(KQ_GetTC1_Window(5, nullptr, 0), 1);
  EXPECT_EQ(link.sent.back(), "UPL\tEND\t\r\n");
  EXPECT_TRUE(events.all.empty());
}

// A scale that stops answering: each receive past the script ends as a real
// link's time-out does, leaving ETIMEDOUT behind.
class SilentAfterScript : public TestLink {
 public:
  bool ReceiveLine(std::string &line) override {
    // The check comes before the base call so that the error code is the last thing set before the
    // failure is returned.
    if (answers.empty()) {
      platform::SetLastSocketError(ETIMEDOUT);
      return false;
    }
    return TestLink::ReceiveLine(line);
  }
};

// The second link answers the opening in full and falls silent when the TC1 records are due, so
// its row fails in the worker and not while being labelled. The null entry fails as well but has
// no error code, so a failed row can report error 0.
TEST_F(WindowExports, EachEntryKeepsItsOutcomeAndErrorUntilTheNextRun) {
  TestLink done;
  AnswerInfo(done);
  done.Answer("END\tTC1\t");
  SilentAfterScript silent;
  AnswerInfo(silent);
  ASSERT_EQ(KQ_AddDevice(done.Handle()), 1);
  ASSERT_EQ(KQ_AddDevice(silent.Handle()), 1);
  ASSERT_EQ(KQ_AddDevice_NoCheck(nullptr), 1);
  ASSERT_EQ(KQ_GetTC1_Window(0, nullptr, 1), 1);
  const int results[] = {1, 0, 0};
  const int errors[] = {0, ETIMEDOUT, 0};
  KQ_ResetDevice();  // read after the list is gone, as hosts do
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(KQ_GetDeviceResult(i), results[i]) << i;
    EXPECT_EQ(KQ_GetDeviceError(i), errors[i]) << i;
  }
  // The indexes are one below the first entry, one past the last and one far outside. Result -1
  // tells a missing entry from a failed one, which gives 0; the error is 0 in both cases and
  // cannot tell them apart.
  for (int outside : {-1, 3, 1 << 30}) {
    EXPECT_EQ(KQ_GetDeviceResult(outside), -1);
    EXPECT_EQ(KQ_GetDeviceError(outside), 0);
  }
  // A run over an empty list is a run too: nothing of the last one stays.
  EXPECT_EQ(KQ_SetPLU_Window(nullptr, 1), 0);
  // Entry 0 had succeeded and entry 1 held ETIMEDOUT, so either check would show a value left over
  // from the earlier run.
  EXPECT_EQ(KQ_GetDeviceResult(0), -1);
  EXPECT_EQ(KQ_GetDeviceError(1), 0);
}

}  // namespace
}  // namespace vantrel::test
