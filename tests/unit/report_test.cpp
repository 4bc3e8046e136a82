// Sales reports: the nested REP / RES / REE upload, its result, its read
// defaults and the clear that follows a successful upload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_observer.h"
#include "tables/report.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::RecordingObserver;
using test::TestLink;

// The count from KQ_GetFirstReport comes first because it also starts the walk, and the loop then
// runs until KQ_GetNextReport returns 0. Comparing the two catches a count that disagrees with the
// records really handed out.
std::vector<ReportRecord> Walk(TestLink &link) {
  std::vector<ReportRecord> out;
  int count = KQ_GetFirstReport(link.Handle());
  ReportRecord r;
  while (KQ_GetNextReport(link.Handle(), &r)) out.push_back(r);
  EXPECT_EQ(count, static_cast<int>(out.size()));
  return out;
}

// The larger report number, 5, comes first and 3 second, so a result taken from the last report
// instead of the greatest would show. Each RES line becomes one record carrying its report's
// header: two from the first report, one from the second.
void ScriptTwoReports(TestLink &link) {
  link.Answer("REP\t12\t3\t4\t10\t20\t30\t5\t8\t9\t")
      .Answer("RES\t1\t25,1\t2\t3\t4\t5\t6\t7\t8\t9\tApple\tB\tC\tD\t15,0\tE\t")
      .Answer("RES\t2\t")
      .Answer("REE\t")
      .Answer("REP\t13\t4\t5\t1\t2\t3\t3\t")
      .Answer("RES\t7\t")
      .Answer("REE\t")
      .Answer("END\t");
}

TEST(ReportUpload, TwoReportsGiveThreeRecordsAndTheGreatestNumber) {
  TestLink link;
  ScriptTwoReports(link);
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 5);
  // The second send acknowledges END, so a complete upload is two sends, whatever the number of
  // reports.
  EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tREP\t0\t\r\n", "UPL\tEND\t\r\n"}));

  std::vector<ReportRecord> r = Walk(link);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Year, 2012);
  EXPECT_EQ(r[0].Month, 3);
  EXPECT_EQ(r[0].Second, 30);
  EXPECT_EQ(r[0].ReportNumber, 5);
  EXPECT_EQ(r[0].Header9, 9);
  // A real travels as digits and a decimal count: "25,1" is 25 with one decimal, 2.5.
  EXPECT_DOUBLE_EQ(r[0].Detail2, 2.5);
  EXPECT_STREQ(r[0].Detail11, "Apple");
  EXPECT_DOUBLE_EQ(r[0].Detail15, 15.0);
  EXPECT_STREQ(r[0].Detail16, "E");
  // The second RES line is shorter: it inherits the first one's values.
  EXPECT_EQ(r[1].ReportNumber, 5);
  EXPECT_EQ(r[1].Detail1, 2);
  EXPECT_DOUBLE_EQ(r[1].Detail2, 2.5);
  EXPECT_STREQ(r[1].Detail11, "Apple");
  // A new REP line zeroes the work record, detail part included.
  EXPECT_EQ(r[2].Year, 2013);
  EXPECT_EQ(r[2].ReportNumber, 3);
  // The second REP line stops after its eighth field, so a header value left over from the first
  // report would show here as 8.
  EXPECT_EQ(r[2].Header8, 0);
  EXPECT_EQ(r[2].Detail1, 7);
  EXPECT_DOUBLE_EQ(r[2].Detail2, 0.0);
  EXPECT_STREQ(r[2].Detail11, "");
}

TEST(ReportUpload, ClearFollowsWithTheGreatestNumber) {
  TestLink link;
  ScriptTwoReports(link);
  // This form requests the upload with 1 where the plain call above sent 0, and the clear goes out
  // only after END is acknowledged.
  EXPECT_EQ(KQ_GetReport_Clear(link.Handle()), 5);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tREP\t1\t\r\n", "UPL\tEND\t\r\n",
                                                 "CLR\tREP\t5\t\r\n", "CLR\tEND\t\r\n"}));
  // The clear is a message to the device; the three uploaded records can still be walked.
  EXPECT_EQ(KQ_GetFirstReport(link.Handle()), 3);
}

TEST(ReportUpload, NoClearWithoutAReportNumberAboveZero) {
  struct Case {
    const char *name;
    std::vector<std::string> answers;
    int result;
  };
  // Without any report the result is -1; with reports but no number above zero it is 0. Neither
  // may lead to a CLR line.
  const Case cases[] = {
      {"only END", {"END\t"}, -1},
      // Fewer than eight fields: no ReportNumber, so 0 although it succeeded.
      {"short REP", {"REP\t12\t3\t", "RES\t1\t", "REE\t", "END\t"}, 0},
      {"report 0", {"REP\t1\t1\t1\t0\t0\t0\t0\t", "REE\t", "END\t"}, 0},
  };
  for (const Case &c : cases) {
    TestLink link;
    for (const std::string &a : c.answers) link.Answer(a);
    EXPECT_EQ(KQ_GetReport_Clear(link.Handle()), c.result) << c.name;
    EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tREP\t1\t\r\n", "UPL\tEND\t\r\n"}))
        << c.name;
  }
}

TEST(ReportUpload, HeaderDefaultsAndReadDefaults) {
  TestLink link;
  link.Answer("REP\t")  // no year: 2000, Month and Day 1
      .Answer("RES\t")
      .Answer("REE\t")
      .Answer("REP\t12\tx\t\tx\t")  // present but unreadable: read defaults 1, 1, 0
      .Answer("RES\t")
      .Answer("REE\t")
      .Answer("END\t");
  // Neither REP line reaches the ReportNumber field, so the result is 0 although two records were
  // read. A failed upload returns 0 as well; there the list is empty.
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 0);
  std::vector<ReportRecord> r = Walk(link);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Year, 2000);
  EXPECT_EQ(r[0].Month, 1);
  EXPECT_EQ(r[0].Day, 1);
  EXPECT_EQ(r[1].Year, 2012);
  EXPECT_EQ(r[1].Month, 1);
  EXPECT_EQ(r[1].Day, 1);
  EXPECT_EQ(r[1].Hour, 0);
}

TEST(ReportUpload, DetailReadDefaultsEmptyVersusAbsent) {
  TestLink link;
  // Each RES line is read over the values of the one before it, so the order of these answers
  // matters: the third line can only show an inherited 1.0 because the second one set it.
  link.Answer("REP\t1\t1\t1\t0\t0\t0\t2\t")
      .Answer("RES\t1\t")         // Detail2 absent, first line: 0.0
      .Answer("RES\t2\t\tx\t")    // empty real: 1.0; unreadable Detail3: 1
      .Answer("RES\t3\t")         // absent: keeps the 1.0 before it
      .Answer("RES\t4\tabc\t\t")  // a real that is not a number: 0.0
      .Answer("RES\t5\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t01234567890123456789\t")
      .Answer("REE\t")
      .Answer("END\t");
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 2);
  std::vector<ReportRecord> r = Walk(link);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_DOUBLE_EQ(r[0].Detail2, 0.0);
  EXPECT_EQ(r[0].Detail3, 0);
  EXPECT_DOUBLE_EQ(r[1].Detail2, 1.0);
  EXPECT_EQ(r[1].Detail3, 1);
  EXPECT_DOUBLE_EQ(r[2].Detail2, 1.0);
  EXPECT_EQ(r[2].Detail3, 1);
  EXPECT_DOUBLE_EQ(r[3].Detail2, 0.0);
  EXPECT_EQ(r[3].Detail3, 1);  // an empty integer is unreadable too
  // The twenty digits sent are cut to the first fifteen.
  EXPECT_STREQ(r[4].Detail16, "012345678901234");
}

TEST(ReportUpload, LinesOutsideAReportAndForeignLinesInsideAreSkipped) {
  TestLink link;
  link.Answer("RES\t9\t")
      .Answer("")
      .Answer("REP\t1\t1\t1\t0\t0\t0\t4\t")
      .Answer("PLU\t1\t")
      .Answer("REP\t1\t1\t1\t0\t0\t0\t8\t")  // inside a report: skipped
      .Answer("RES\t1\tx\x0by\t")
      .Answer("REE\t")
      .Answer("RES\t9\t")
      .Answer("END\t");
  // The result is 4, not 8: the nested REP line neither opens a new report nor changes the number
  // of the open one.
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 4);
  std::vector<ReportRecord> r = Walk(link);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ReportNumber, 4);
  EXPECT_DOUBLE_EQ(r[0].Detail2, 0.0);  // "x\vy" is present, not empty, not a number
}

TEST(ReportUpload, EndInsideAReportDoesNotEndTheUpload) {
  TestLink link;
  // With no REE before it, END counts as one more foreign line, and the upload goes on waiting for
  // answers that never come. It fails without an acknowledgement, drops the record already read
  // and leaves the link open.
  link.Answer("REP\t1\t1\t1\t0\t0\t0\t5\t").Answer("RES\t1\t").Answer("END\t");
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 0);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(KQ_GetFirstReport(link.Handle()), 0);
  EXPECT_EQ(link.sent, std::vector<std::string>{"UPL\tREP\t0\t\r\n"});
}

TEST(ReportUpload, AFailureEmptiesTheListAndSendsNoClear) {
  TestLink lostAck;
  ScriptTwoReports(lostAck);
  // Sends count from 0: the request is 0 and the acknowledgement 1. All three records have arrived
  // by then, yet they are dropped.
  lostAck.failSendAt = 1;  // the acknowledgement
  EXPECT_EQ(KQ_GetReport_Clear(lostAck.Handle()), 0);
  EXPECT_EQ(KQ_GetFirstReport(lostAck.Handle()), 0);
  EXPECT_EQ(lostAck.sent.size(), 1u);

  // A second upload that fails also drops what the first one read.
  TestLink link;
  ScriptTwoReports(link);
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 5);
  link.Answer("REP\t1\t1\t1\t0\t0\t0\t5\t").Answer("RES\t1\t").Answer("REE\t");
  EXPECT_EQ(KQ_GetReport(link.Handle(), 0), 0);
  EXPECT_EQ(KQ_GetFirstReport(link.Handle()), 0);
}

// These calls write the count as an unsigned 32-bit number, so -1 goes out as 4294967295. The -1
// returned by the upload is the result for no reports, not the argument coming back.
TEST(ReportUpload, CountForms) {
  TestLink link;
  EXPECT_EQ(KQ_ClearReport(link.Handle(), -1), 1);
  link.Answer("END\t");
  EXPECT_EQ(KQ_GetReport(link.Handle(), -1), -1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"CLR\tREP\t4294967295\t\r\n", "CLR\tEND\t\r\n",
                                                 "UPL\tREP\t4294967295\t\r\n", "UPL\tEND\t\r\n"}));
}

// The workers return 1 for success instead of a report number, and ArgForm::Signed keeps the count
// as -1 on the wire. Progress counts records from 0, so three RES lines post 0, 1 and 2.
TEST(ReportWorkers, SignedCountProgressAndClear) {
  TestLink link;
  ScriptTwoReports(link);
  RecordingObserver observer;
  EXPECT_EQ(UploadReportTable(&link, -1, ArgForm::Signed, &observer), 1);
  EXPECT_EQ(link.sent.front(), "UPL\tREP\t-1\t\r\n");
  EXPECT_EQ(observer.totals, std::vector<int32_t>{-1});
  EXPECT_EQ(observer.dones, (std::vector<int32_t>{0, 1, 2}));

  TestLink clearing;
  ScriptTwoReports(clearing);
  EXPECT_EQ(UploadReportTableAndClear(&clearing, ArgForm::Signed, nullptr), 1);  // not 5
  EXPECT_EQ(clearing.sent, (std::vector<std::string>{"UPL\tREP\t1\t\r\n", "UPL\tEND\t\r\n",
                                                     "CLR\tREP\t5\t\r\n", "CLR\tEND\t\r\n"}));
}

TEST(ReportRecordInit, DefaultsAreYearMonthDay) {
  ReportRecord r;
  // The fill pattern makes any byte that KQ_InitReport leaves untouched show up in the comparison
  // of the whole record.
  std::memset(&r, 0x5a, sizeof r);
  EXPECT_EQ(KQ_InitReport(&r), 1);
  ReportRecord expected{};
  expected.Year = 2000;
  expected.Month = 1;
  expected.Day = 1;
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

}  // namespace
}  // namespace vantrel
