// The barcode table end to end on the in-memory link: the reference for the
// transfer steps every flat table shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_link.h"
#include "vantrel/vantrel.h"

namespace {

using vantrel::test::TestLink;

// The 0xAB fill makes a field that KQ_InitBarcode forgets show up as garbage rather than as a
// lucky zero.
BarcodeRecord Fresh() {
  BarcodeRecord r;
  std::memset(&r, 0xAB, sizeof r);
  KQ_InitBarcode(&r);
  return r;
}

// The staging calls take no link: staged records belong to the process, not to a TestLink. They
// are therefore cleared before and after each test, or one test's records would go out in the next
// one's download.
class BarcodeTable : public ::testing::Test {
 protected:
  void SetUp() override { KQ_SetFirstBarcode(); }
  void TearDown() override { KQ_SetFirstBarcode(); }
  TestLink link;
};

TEST_F(BarcodeTable, InitZeroesEverythingAndSetsThePattern) {
  BarcodeRecord r = Fresh();
  EXPECT_EQ(r.Number, 0);
  EXPECT_STREQ(r.Name, "");
  EXPECT_STREQ(r.Pattern, "A000A000A000A000A000A000");
  for (unsigned char b : r.reserved) EXPECT_EQ(b, 0);
  EXPECT_EQ(r.Name[255], 0);
}

// A CR LF inside the name would end the line early, so it travels as a vertical tab:
// "Two\r\nlines" is sent as "Two\vlines". Param2 and Param3 are never set and go out as 0.
TEST_F(BarcodeTable, DownloadSendsExactLines) {
  BarcodeRecord r = Fresh();
  r.Number = 12;
  std::strcpy(r.Name, "Two\r\nlines");
  r.Param1 = -1;
  r.Param4 = 4;
  std::strcpy(r.Pattern, "F2NNNNNC");
  KQ_SetNextBarcode(&r);
  KQ_SetNextBarcode(&r);  // the copy was taken; the host may reuse its record
  r.Number = 13;
  KQ_SetNextBarcode(&r);

  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 1);
  // The opening, three records and the end, each in a send of its own.
  ASSERT_EQ(link.sent.size(), 5u);
  EXPECT_EQ(link.sent[0], "DWL\tBAR\t\r\n");
  EXPECT_EQ(link.sent[1], "BAR\t12\tTwo\vlines\t-1\t0\t0\t4\tF2NNNNNC\t\r\n");
  EXPECT_EQ(link.sent[2], link.sent[1]);
  EXPECT_EQ(link.sent[3], "BAR\t13\tTwo\vlines\t-1\t0\t0\t4\tF2NNNNNC\t\r\n");
  EXPECT_EQ(link.sent[4], "END\tBAR\t\r\n");
}

// Nothing staged is not an error: the opening and the end still go out and the call returns 1.
TEST_F(BarcodeTable, EmptyStagingSendsOpeningAndEnd) {
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 1);
  EXPECT_EQ(link.Wire(), "DWL\tBAR\t\r\nEND\tBAR\t\r\n");
}

// Sending does not use up the staged records, so the second link must get the same bytes as the
// first.
TEST_F(BarcodeTable, StagingSurvivesASendSoItCanGoToSeveralLinks) {
  BarcodeRecord r = Fresh();
  KQ_SetNextBarcode(&r);
  TestLink second;
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 1);
  EXPECT_EQ(KQ_SetBarcode(second.Handle()), 1);
  EXPECT_EQ(link.Wire(), second.Wire());
}

TEST_F(BarcodeTable, FailedSendStopsTheDownload) {
  BarcodeRecord r = Fresh();
  KQ_SetNextBarcode(&r);
  KQ_SetNextBarcode(&r);
  // Send 0 is the opening and send 1 the first record, so the second record is the one that fails.
  link.failSendAt = 2;
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_EQ(link.sent.size(), 2u);  // opening and the first record, no END
}

// The number goes out as 32 bits without sign, so -1 becomes 4294967295. When the first send
// fails, the call gives up without waiting for an answer.
TEST_F(BarcodeTable, ClearWritesNUnsigned) {
  EXPECT_EQ(KQ_ClearBarcode(link.Handle(), -1), 1);
  EXPECT_EQ(link.Wire(), "CLR\tBAR\t4294967295\t\r\nCLR\tEND\t\r\n");
  TestLink failing;
  failing.failSendAt = 0;
  EXPECT_EQ(KQ_ClearBarcode(failing.Handle(), 3), 0);
  EXPECT_TRUE(failing.sent.empty());
  EXPECT_EQ(failing.receiveCalls, 0);
}

// Five lines come before the end, and two of them count as records. The empty line, the CLS line
// and the END with a space in front are skipped. Record 7 has only its number and gets the
// defaults for the rest. Record 8 has 30 pattern characters, cut to 24, and a surplus field that
// is ignored.
TEST_F(BarcodeTable, UploadParsesDefaultsAndIgnoresForeignLines) {
  link.Answer("BAR\t7\t")
      .Answer("")
      .Answer("CLS\t1\t2\t")
      .Answer(" END\tBAR\t")
      .Answer("BAR\t8\tName\vwith break\t1\tx\t3\t4\t" + std::string(30, 'P') + "\textra\t")
      .Answer("END");
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), -1), 1);
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[0], "UPL\tBAR\t4294967295\t\r\n");
  EXPECT_EQ(link.sent[1], "UPL\tEND\t\r\n");

  // GetFirst returns the number of records and puts the walk at the start; each GetNext then
  // copies one out, and returns 0 after the last.
  ASSERT_EQ(KQ_GetFirstBarcode(link.Handle()), 2);
  BarcodeRecord r;
  ASSERT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 1);
  EXPECT_EQ(r.Number, 7);
  EXPECT_STREQ(r.Name, "");
  EXPECT_EQ(r.Param1, 0);
  EXPECT_STREQ(r.Pattern, "A000A000A000A000A000A000");

  ASSERT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 1);
  EXPECT_EQ(r.Number, 8);
  EXPECT_STREQ(r.Name, "Name\r\nwith break");
  EXPECT_EQ(r.Param1, 1);
  EXPECT_EQ(r.Param2, 0);  // present but not a number: 0, not the default
  EXPECT_EQ(r.Param4, 4);
  EXPECT_EQ(std::string(r.Pattern), std::string(24, 'P'));
  EXPECT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 0);
}

// The end may come bare or with the table's name after a tab; both must finish the upload.
TEST_F(BarcodeTable, EndWithTabEndsTheUploadToo) {
  link.Answer("BAR\t1\t").Answer("END\tBAR\t");
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 1);
}

// The script runs out without an END, which the link reports as a time-out. The upload returns 0,
// but the two records already received can still be walked because the link stays open.
TEST_F(BarcodeTable, TimeOutKeepsPartialUploadWalkable) {
  link.Answer("BAR\t1\t").Answer("BAR\t2\t");
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), 0), 0);
  EXPECT_EQ(link.sent.size(), 1u);  // no acknowledgement
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 2);
}

// The same two records as in the time-out test, but here the link is closed afterwards, and the
// walk calls then return 0.
TEST_F(BarcodeTable, PeerCloseLeavesNothingWalkable) {
  link.afterScript = TestLink::AfterScript::PeerCloses;
  link.Answer("BAR\t1\t").Answer("BAR\t2\t");
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), 0), 0);
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 0);
  BarcodeRecord r;
  EXPECT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 0);
}

// Three GetNext calls bring the walk to the end of the first list. If that position outlived the
// second upload, it would lie beyond the new list's single record.
TEST_F(BarcodeTable, SecondUploadReplacesTheFirstAndRestartsTheWalk) {
  link.Answer("BAR\t1\t").Answer("BAR\t2\t").Answer("BAR\t3\t").Answer("END");
  ASSERT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  BarcodeRecord r;
  KQ_GetFirstBarcode(link.Handle());
  KQ_GetNextBarcode(link.Handle(), &r);
  KQ_GetNextBarcode(link.Handle(), &r);
  KQ_GetNextBarcode(link.Handle(), &r);

  link.Answer("BAR\t9\t").Answer("END");
  ASSERT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  // No GetFirst in between: the walk begins at the new list's first record.
  ASSERT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 1);
  EXPECT_EQ(r.Number, 9);
  EXPECT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 0);
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 1);
}

// An upload without records succeeds with 1 while GetFirst returns 0, so a count of 0 alone does
// not tell a failure from an empty table.
TEST_F(BarcodeTable, EmptyListWalk) {
  link.Answer("END");
  ASSERT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  BarcodeRecord r;
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 0);
  EXPECT_EQ(KQ_GetNextBarcode(link.Handle(), &r), 0);
}

TEST_F(BarcodeTable, NullAndClosedLinksSendNothing) {
  BarcodeRecord r = Fresh();
  EXPECT_EQ(KQ_ClearBarcode(nullptr, 0), 0);
  EXPECT_EQ(KQ_SetBarcode(nullptr), 0);
  EXPECT_EQ(KQ_GetBarcode(nullptr, 0), 0);
  EXPECT_EQ(KQ_GetFirstBarcode(nullptr), 0);
  EXPECT_EQ(KQ_GetNextBarcode(nullptr, &r), 0);

  // Null records are refused, not dereferenced.
  KQ_InitBarcode(nullptr);
  EXPECT_EQ(KQ_SetNextBarcode(nullptr), 0);
  // A record must be waiting here, so that the 0 from GetNext comes from the null pointer and not
  // from an empty list.
  link.Answer("BAR\t1\t").Answer("END");
  ASSERT_EQ(KQ_GetBarcode(link.Handle(), 0), 1);
  EXPECT_EQ(KQ_GetNextBarcode(link.Handle(), nullptr), 0);
  // The upload above has sent lines and received answers; clearing both records lets the checks at
  // the end see just the calls on the closed link.
  link.sent.clear();
  link.receiveCalls = 0;

  link.open = false;
  EXPECT_EQ(KQ_ClearBarcode(link.Handle(), 0), 0);
  EXPECT_EQ(KQ_SetBarcode(link.Handle()), 0);
  EXPECT_EQ(KQ_GetBarcode(link.Handle(), 0), 0);
  // The uploaded record has not been walked, yet a closed link reports 0 records.
  EXPECT_EQ(KQ_GetFirstBarcode(link.Handle()), 0);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(link.receiveCalls, 0);
}

// What a download sends is fed back as an upload and must give the same record. The values sit at
// the edges: a negative number, the largest 32-bit integer, and a name whose three CR LF pairs,
// two of them adjacent, must each come back.
TEST_F(BarcodeTable, RoundTripThroughTheLineFormat) {
  BarcodeRecord r = Fresh();
  r.Number = -3;
  // A lone CR or LF would end the line on the way: only pairs travel.
  std::strcpy(r.Name, "a\r\nb\r\n\r\nc");
  r.Param3 = 2147483647;
  KQ_SetNextBarcode(&r);
  ASSERT_EQ(KQ_SetBarcode(link.Handle()), 1);
  // Element 0 is the opening line, so the record is element 1.
  std::string line = link.sent[1];
  line.resize(line.size() - 2);  // the link delivers lines without CR LF

  TestLink answer;
  answer.Answer(line).Answer("END");
  ASSERT_EQ(KQ_GetBarcode(answer.Handle(), 0), 1);
  BarcodeRecord back;
  KQ_GetFirstBarcode(answer.Handle());
  ASSERT_EQ(KQ_GetNextBarcode(answer.Handle(), &back), 1);
  // Compares the whole record, not just its texts: the bytes after each text's end and the
  // reserved ones must match as well.
  EXPECT_EQ(std::memcmp(&r, &back, sizeof r), 0);
}

}  // namespace
