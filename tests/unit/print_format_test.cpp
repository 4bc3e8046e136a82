// Print formats: the nested LAB / LAS / LAE lines both ways, the item
// staging keyed by format number and the item walk per number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recording_observer.h"
#include "tables/print_format.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::RecordingObserver;
using test::TestLink;

// On the wire each field ends with a tab, so n tabs stand for n empty fields.
std::string Tabs(int n) { return std::string(static_cast<std::size_t>(n), '\t'); }

// The LAB line of a record fresh from Init with the given number.
std::string FreshLab(int number) {
  // After the number come an empty name, the defaults 1, 40 and 30, sixteen empty TextA fields,
  // Param4 with its default 1, and sixteen empty TextB fields.
  return "LAB\t" + std::to_string(number) + "\t\t1\t40\t30\t" + Tabs(16) + "1\t" + Tabs(16) +
         "\r\n";
}

PrintFormatRecord Format(int number) {
  PrintFormatRecord f;
  // Init comes first because it sets the whole record; a number assigned before it would be lost.
  KQ_InitPrintFormat(&f);
  f.Number = number;
  return f;
}

PrintFormatItemRecord Item(int first) {
  PrintFormatItemRecord item;
  KQ_InitPrintFormatItem(&item);
  // Value1 serves as a tag that tells items apart in the sent lines; the other values keep what
  // Init gave them.
  item.Value1 = first;
  return item;
}

class PrintFormatTest : public ::testing::Test {
 protected:
  // Staging takes no link, so what one test staged could reach the next one's download. This call
  // drops the staged formats and the staged items with them.
  void SetUp() override { KQ_SetFirstPrintFormat(); }
  TestLink link;
};

TEST_F(PrintFormatTest, FreshRecordSendsFourLines) {
  PrintFormatRecord f;
  // Filled with garbage first, so that a sent field which Init failed to set would show up in the
  // LAB line.
  std::memset(&f, 0x5a, sizeof f);
  KQ_InitPrintFormat(&f);
  KQ_SetNextPrintFormat(&f);
  EXPECT_EQ(KQ_SetPrintFormat(link.Handle()), 1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tLAB\t\r\n", FreshLab(0), "LAE\t\r\n",
                                                 "END\tLAB\t\r\n"}));
}

TEST_F(PrintFormatTest, Param4TravelsBetweenTheTextBlocks) {
  PrintFormatRecord f = Format(3);
  std::strcpy(f.Name, "a\r\nb");
  std::strcpy(f.TextA[15], "lastA");
  std::strcpy(f.TextB[0], "firstB");
  f.Param4 = -7;
  KQ_SetNextPrintFormat(&f);
  KQ_SetPrintFormat(link.Handle());
  ASSERT_EQ(link.sent.size(), 4u);
  // The CR LF inside the name travels as the single byte 0x0b, since a real line end would cut the
  // LAB line in two. The literal is split because the escape would otherwise take the following b
  // as another hex digit.
  EXPECT_EQ(link.sent[1], "LAB\t3\ta\x0b"
                          "b\t1\t40\t30\t" +
                              Tabs(15) + "lastA\t-7\tfirstB\t" + Tabs(15) + "\r\n");
}

// Items belong to a number, not to one record: both formats numbered 1 send items 11 and 12,
// format 2 sends none, and the item under 9 is left out without failing the download.
TEST_F(PrintFormatTest, ItemsFollowEveryFormatOfTheirNumberOnly) {
  PrintFormatRecord a = Format(1), b = Format(1), c = Format(2);
  KQ_SetNextPrintFormat(&a);
  KQ_SetNextPrintFormat(&b);
  KQ_SetNextPrintFormat(&c);
  // Items may be staged before their format, and under numbers no format has.
  PrintFormatItemRecord i1 = Item(11), i2 = Item(12), orphan = Item(99);
  KQ_SetFirstPrintFormatItem(1);
  KQ_SetNextPrintFormatItem(1, &i1);
  KQ_SetNextPrintFormatItem(1, &i2);
  KQ_SetNextPrintFormatItem(9, &orphan);
  RecordingObserver observer;
  EXPECT_EQ(DownloadPrintFormatTable(&link, &observer), 1);
  const std::string las11 = "LAS\t11\t0\t0\t0\t1\t0\t0\t0\t20\t20\t200\t50\t\r\n";
  const std::string las12 = "LAS\t12\t0\t0\t0\t1\t0\t0\t0\t20\t20\t200\t50\t\r\n";
  EXPECT_EQ(link.sent, (std::vector<std::string>{
                           "DWL\tLAB\t\r\n", FreshLab(1), las11, las12, "LAE\t\r\n", FreshLab(1),
                           las11, las12, "LAE\t\r\n", FreshLab(2), "LAE\t\r\n", "END\tLAB\t\r\n"}));
  // Progress counts formats, not lines or items: a total of 3, then the zero-based position of
  // each format.
  EXPECT_EQ(observer.totals, std::vector<int32_t>{3});
  EXPECT_EQ(observer.dones, (std::vector<int32_t>{0, 1, 2}));
}

// Checks both ways to drop items: KQ_SetFirstPrintFormatItem for one number, then
// KQ_SetFirstPrintFormat, which restarts the format list as well. The link keeps recording, so
// sent holds both downloads in a row.
TEST_F(PrintFormatTest, SetFirstDiscardsStagedItems) {
  PrintFormatRecord a = Format(1);
  PrintFormatItemRecord i1 = Item(11);
  KQ_SetNextPrintFormatItem(1, &i1);
  KQ_SetFirstPrintFormatItem(1);
  KQ_SetNextPrintFormat(&a);
  KQ_SetPrintFormat(link.Handle());
  KQ_SetNextPrintFormatItem(1, &i1);
  KQ_SetFirstPrintFormat();
  KQ_SetNextPrintFormat(&a);
  KQ_SetPrintFormat(link.Handle());
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tLAB\t\r\n", FreshLab(1), "LAE\t\r\n",
                                                 "END\tLAB\t\r\n", "DWL\tLAB\t\r\n", FreshLab(1),
                                                 "LAE\t\r\n", "END\tLAB\t\r\n"}));
}

TEST_F(PrintFormatTest, AFailedSendStopsTheDownload) {
  PrintFormatRecord a = Format(1);
  PrintFormatItemRecord i1 = Item(11);
  KQ_SetNextPrintFormat(&a);
  KQ_SetNextPrintFormatItem(1, &i1);
  // The index counts from zero: 0 is the DWL line, 1 the LAB line, 2 the item. The failed line is
  // not recorded and neither LAE nor END follows, which leaves two lines.
  link.failSendAt = 2;  // the item line
  EXPECT_EQ(KQ_SetPrintFormat(link.Handle()), 0);
  EXPECT_EQ(link.sent.size(), 2u);
}

TEST_F(PrintFormatTest, ShortLinesGiveDefaults) {
  // The first pair of lines simply ends early, so the fields that are absent keep their Init
  // values. The second pair has fields that are present but hold no number.
  link.Answer("LAB\t7\t")
      .Answer("LAS\t1\t2\t")
      .Answer("LAE\t")
      .Answer("LAB\t8\tn\tx\t\t")  // present but unreadable: the field's default
      .Answer("LAS\t1\tx\t")       // an item value reads as 0, like a flat table
      .Answer("LAE\t")
      .Answer("END\t");
  EXPECT_EQ(KQ_GetPrintFormat(link.Handle(), 0), 1);
  ASSERT_EQ(KQ_GetFirstPrintFormat(link.Handle()), 2);
  PrintFormatRecord f, expected = Format(7);
  ASSERT_EQ(KQ_GetNextPrintFormat(link.Handle(), &f), 1);
  // Comparing the whole record also covers fields that are not named here, and it needs the bytes
  // behind each text's terminator to match a fresh record.
  EXPECT_EQ(std::memcmp(&f, &expected, sizeof f), 0);
  ASSERT_EQ(KQ_GetNextPrintFormat(link.Handle(), &f), 1);
  EXPECT_STREQ(f.Name, "n");
  // The LAB line of format 8 gives "x" for Param1 and an empty Param2, so both fall back to their
  // defaults 1 and 40.
  EXPECT_EQ(f.Param1, 1);
  EXPECT_EQ(f.Param2, 40);
  EXPECT_EQ(f.Param4, 1);
  EXPECT_EQ(KQ_GetNextPrintFormat(link.Handle(), &f), 0);

  PrintFormatItemRecord item, expectedItem = Item(1);
  expectedItem.Value2 = 2;
  ASSERT_EQ(KQ_GetFirstPrintFormatItem(link.Handle(), 7), 1);
  ASSERT_EQ(KQ_GetNextPrintFormatItem(link.Handle(), 7, &item), 1);
  EXPECT_EQ(std::memcmp(&item, &expectedItem, sizeof item), 0);
  ASSERT_EQ(KQ_GetFirstPrintFormatItem(link.Handle(), 8), 1);
  ASSERT_EQ(KQ_GetNextPrintFormatItem(link.Handle(), 8, &item), 1);
  EXPECT_EQ(item.Value2, 0);
  // Value5 was not on the line at all, so it keeps the 1 from Init instead of reading as 0.
  EXPECT_EQ(item.Value5, 1);
}

TEST_F(PrintFormatTest, UploadNestingAndItemWalk) {
  // The BAR line inside format 1 is skipped too, and it does not close the format: item 12 after
  // it still counts.
  link.Answer("LAS\t5\t")  // outside a format: skipped
      .Answer("LAB\t1\t")
      .Answer("LAS\t11\t")
      .Answer("BAR\t1\t")
      .Answer("LAS\t12\t")
      .Answer("LAE\t")
      .Answer("LAB\t2\t")
      .Answer("LAE\t")
      .Answer("END\t");
  RecordingObserver observer;
  EXPECT_EQ(UploadPrintFormatTable(&link, -1, ArgForm::Signed, &observer), 1);
  // The Signed form sends -1 as it stands, unlike the exported call, which writes the count
  // unsigned. The closing UPL END line goes out once the END answer has arrived.
  EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tLAB\t-1\t\r\n", "UPL\tEND\t\r\n"}));
  EXPECT_EQ(observer.totals, std::vector<int32_t>{-1});
  EXPECT_EQ(observer.dones, (std::vector<int32_t>{0, 1}));

  KQ_Link *h = link.Handle();
  PrintFormatItemRecord item;
  EXPECT_EQ(KQ_GetFirstPrintFormat(h), 2);
  // No walk of number 1 was started since the upload.
  EXPECT_EQ(KQ_GetNextPrintFormatItem(h, 1, &item), 0);
  // Starting the walk returns the number of items and puts the cursor for this format number on
  // the first one; each KQ_GetNextPrintFormatItem then moves it on by one.
  EXPECT_EQ(KQ_GetFirstPrintFormatItem(h, 1), 2);
  ASSERT_EQ(KQ_GetNextPrintFormatItem(h, 1, &item), 1);
  EXPECT_EQ(item.Value1, 11);
  ASSERT_EQ(KQ_GetNextPrintFormatItem(h, 1, &item), 1);
  EXPECT_EQ(item.Value1, 12);
  EXPECT_EQ(KQ_GetNextPrintFormatItem(h, 1, &item), 0);
  // A format without items and a number that was not uploaded look the same to the caller: both
  // give 0.
  EXPECT_EQ(KQ_GetFirstPrintFormatItem(h, 2), 0);
  EXPECT_EQ(KQ_GetNextPrintFormatItem(h, 2, &item), 0);
  EXPECT_EQ(KQ_GetFirstPrintFormatItem(h, 5), 0);
  EXPECT_EQ(KQ_GetNextPrintFormatItem(h, 5, &item), 0);

  // A new upload drops the cursors with the items they pointed into.
  KQ_GetFirstPrintFormatItem(h, 1);
  link.Answer("LAB\t1\t").Answer("LAS\t13\t").Answer("LAE\t").Answer("END\t");
  EXPECT_EQ(KQ_GetPrintFormat(h, 0), 1);
  // Number 1 has an item again, but its walk must be restarted first. Reusing the old cursor would
  // mean reading a list that the upload has replaced.
  EXPECT_EQ(KQ_GetNextPrintFormatItem(h, 1, &item), 0);
  EXPECT_EQ(KQ_GetFirstPrintFormatItem(h, 1), 1);
}

TEST_F(PrintFormatTest, EndBetweenLabAndLaeDoesNotEndTheUpload) {
  // While a format is open only LAE closes it, so this END is passed over. The answers then run
  // out, the upload returns 0 and no closing UPL END is sent.
  link.Answer("LAB\t1\t").Answer("END\t");
  EXPECT_EQ(KQ_GetPrintFormat(link.Handle(), 0), 0);
  EXPECT_EQ(link.sent, std::vector<std::string>{"UPL\tLAB\t0\t\r\n"});
  // What arrived stays walkable while the link is open.
  EXPECT_EQ(KQ_GetFirstPrintFormat(link.Handle()), 1);
}

TEST_F(PrintFormatTest, DownloadedLinesReadBackIdentically) {
  PrintFormatRecord a = Format(4);
  std::strcpy(a.Name, "two\r\nlines");
  std::strcpy(a.TextA[3], "x");
  // The pointer starts 45 characters into 300, which leaves 255 plus the terminator. The temporary
  // string lives until the end of the statement, so the copy still reads valid memory.
  std::strcpy(a.TextB[15], std::string(300, 'y').c_str() + 45);  // 255 bytes
  a.Param1 = -2;
  a.Param4 = 9;
  PrintFormatItemRecord i = Item(1);
  i.Value12 = -12;
  KQ_SetNextPrintFormat(&a);
  KQ_SetNextPrintFormatItem(4, &i);
  KQ_SetPrintFormat(link.Handle());

  TestLink back;
  // Leaves out the first line (DWL) and the last (END LAB), which frame a download; the LAB, LAS
  // and LAE lines between them have the same form in an upload.
  for (std::size_t k = 1; k + 1 < link.sent.size(); ++k) {
    // Cuts the CR LF, because Answer takes lines without their end.
    back.Answer(link.sent[k].substr(0, link.sent[k].size() - 2));
  }
  back.Answer("END\t");
  EXPECT_EQ(KQ_GetPrintFormat(back.Handle(), 0), 1);
  PrintFormatRecord f;
  PrintFormatItemRecord item;
  KQ_GetFirstPrintFormat(back.Handle());
  ASSERT_EQ(KQ_GetNextPrintFormat(back.Handle(), &f), 1);
  // The match includes the name, so the 0x0b sent for its line break has been turned back into CR
  // LF.
  EXPECT_EQ(std::memcmp(&f, &a, sizeof f), 0);
  ASSERT_EQ(KQ_GetFirstPrintFormatItem(back.Handle(), 4), 1);
  ASSERT_EQ(KQ_GetNextPrintFormatItem(back.Handle(), 4, &item), 1);
  EXPECT_EQ(std::memcmp(&item, &i, sizeof item), 0);
}

TEST_F(PrintFormatTest, CountsTravelUnsigned) {
  link.Answer("END\t");
  EXPECT_EQ(KQ_ClearPrintFormat(link.Handle(), -1), 1);
  EXPECT_EQ(KQ_GetPrintFormat(link.Handle(), -1), 1);
  // -1 is written as its 32-bit unsigned value, 4294967295, in the clear and in the upload request
  // alike.
  EXPECT_EQ(link.sent, (std::vector<std::string>{"CLR\tLAB\t4294967295\t\r\n", "CLR\tEND\t\r\n",
                                                 "UPL\tLAB\t4294967295\t\r\n", "UPL\tEND\t\r\n"}));
}

}  // namespace
}  // namespace vantrel
