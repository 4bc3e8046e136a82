// The information record, the clock, RW spec, RW text and password
// exchanges, byte for byte over an in-memory link.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "test_link.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// Drives the KQ_ calls for single values against a TestLink and compares the exact bytes. Answer
// queues the lines the scale is to send, so it comes before the call under test; Wire gives the
// sent lines as one text. A download is a DWL line, the record line and an END line, while an
// upload sends one UPL request and a closing UPL END. Where a test reuses a link and compares Wire
// again, it clears sent first.
TEST(InfoRecordExchange, FillsBothLinesAndAcknowledges) {
  TestLink link;
  link.Answer("INA\tM\tV\t").Answer("INF\tShop\tA\vB\t42\tX\t").Answer("END\t");
  InfoRecord info;
  // The fill shows which fields the call writes: ConnectType can read 0 below only if it was set,
  // although the INA answer carries no third field.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(KQ_GetInfo(link.Handle(), &info), 1);
  EXPECT_EQ(link.Wire(), "UPL\tINF\t\r\nUPL\tEND\t\r\n");
  EXPECT_STREQ(info.InaText1, "M");
  EXPECT_STREQ(info.InaText2, "V");
  EXPECT_EQ(info.ConnectType, 0);  // an INA line of two fields
  EXPECT_STREQ(info.InfText1, "Shop");
  EXPECT_STREQ(info.InfText2, "A\r\nB");
  EXPECT_EQ(info.InfNumber, 42);
  EXPECT_STREQ(info.InfText3, "X");
}

TEST(InfoRecordExchange, ClosedLinkOrFailedRequestLeavesTheRecord) {
  TestLink link;
  link.open = false;
  InfoRecord info;
  std::memset(&info, 0x55, sizeof info);
  EXPECT_EQ(KQ_GetInfo(link.Handle(), &info), 0);
  EXPECT_EQ(KQ_GetInfo(nullptr, &info), 0);
  link.open = true;
  // The very first send fails, and since sent is still empty at the end, a failed send does not
  // count as sent.
  link.failSendAt = 0;
  EXPECT_EQ(KQ_GetInfo(link.Handle(), &info), 0);
  // Still the fill byte after three failures, so a failing call does not clear the text
  // beforehand.
  EXPECT_EQ(static_cast<unsigned char>(info.InaText1[0]), 0x55);
  EXPECT_TRUE(link.sent.empty());
}

TEST(InfoRecordExchange, SetInfoSendsTextsUnencodedSoALineBreakInThemIsRefused) {
  TestLink link;
  InfoRecord info;
  KQ_InitInfo(&info);
  std::strcpy(info.InfText1, "a\vb");
  std::strcpy(info.InfText2, "c");
  info.InfNumber = -3;
  // This text must not show up on the wire: the INF line ends after InfNumber.
  std::strcpy(info.InfText3, "never");
  ASSERT_EQ(KQ_SetInfo(link.Handle(), &info), 1);
  EXPECT_EQ(link.Wire(), "DWL\tINF\t\r\nINF\ta\vb\tc\t-3\t\r\nEND\tINF\t\r\n");
  // The encoder would have made a VT of it; written as it is, the CR LF
  // would end the line.
  for (const char *text : {"a\r\nb", "a\tb", "a\rb"}) {
    std::strcpy(info.InfText2, text);
    // A fresh link for each text, so an empty Wire speaks for this one call.
    TestLink refused;
    EXPECT_EQ(KQ_SetInfo(refused.Handle(), &info), 0) << text;
    EXPECT_EQ(KQ_GetLastError(), EINVAL);
    EXPECT_EQ(refused.Wire(), "");
  }
}

// 1999 goes out as -1, with no clamping at 2000 and no zero padding of the other fields.
TEST(ClockExchange, SetTimeSendsTheYearLessTwoThousand) {
  TestLink link;
  TimeRecord t{1999, 4, 22, 9, 5, 7};
  ASSERT_EQ(KQ_SetTime(link.Handle(), &t), 1);
  EXPECT_EQ(link.Wire(), "DWL\tTIM\t\r\nTIM\t-1\t4\t22\t9\t5\t7\t\r\nEND\tTIM\t\r\n");
}

TEST(ClockExchange, FieldsTheScaleLeavesOutKeepTheLocalTime) {
  TestLink link;
  // The answer holds the year alone: 24 becomes 2024, and the rest must come from the local clock.
  link.Answer("TIM\t24\t").Answer("END\t");
  TimeRecord t{};
  platform::LocalTime before = platform::Now();
  ASSERT_EQ(KQ_GetTime(link.Handle(), &t), 1);
  platform::LocalTime after = platform::Now();
  EXPECT_EQ(link.Wire(), "UPL\tTIM\t\r\nUPL\tEND\t\r\n");
  EXPECT_EQ(t.Year, 2024);
  // The local time was taken between the two readings.
  EXPECT_TRUE(t.Month == before.month || t.Month == after.month);
  EXPECT_TRUE(t.Day == before.day || t.Day == after.day);
  EXPECT_TRUE(t.Minute == before.minute || t.Minute == after.minute);
}

// INT32_MIN less 2000 and 2147483647 plus 2000 both leave the int32_t range, where signed
// arithmetic would be undefined. Just the return values are checked, not the wrapped years.
TEST(ClockExchange, ExtremeYearsWrapInsteadOfOverflowing) {
  TestLink link;
  TimeRecord t{INT32_MIN, 1, 1, 0, 0, 0};
  ASSERT_EQ(KQ_SetTime(link.Handle(), &t), 1);
  link.Answer("TIM\t2147483647\t").Answer("END\t");
  EXPECT_EQ(KQ_GetTime(link.Handle(), &t), 1);
}

TEST(RWValues, SpecOnlyTakesTheLineForItsNumber) {
  TestLink link;
  // The line for 4 must be ignored, and the line for 5 has no value field, so value keeps its 7.
  link.Answer("RWS\t4\t99\t").Answer("RWS\t5\t").Answer("END\t");
  int value = 7;
  ASSERT_EQ(KQ_GetRWSpec(link.Handle(), 5, &value), 1);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(link.Wire(), "UPL\tRWS\t5\t\r\nUPL\tEND\t\r\n");
  link.sent.clear();
  // Two lines for the same number: the later one wins.
  link.Answer("RWS\t5\t1\t").Answer("RWS\t5\t2\t").Answer("END\t");
  ASSERT_EQ(KQ_GetRWSpec(link.Handle(), 5, &value), 1);
  EXPECT_EQ(value, 2);
  link.sent.clear();
  ASSERT_EQ(KQ_SetRWSpec(link.Handle(), -1, 300), 1);
  EXPECT_EQ(link.Wire(), "DWL\tRWS\t\r\nRWS\t-1\t300\t\r\nEND\tRWS\t\r\n");
}

TEST(RWValues, TextLineBreaksTravelAsVtAndComeBack) {
  TestLink link;
  ASSERT_EQ(KQ_SetRWText(link.Handle(), 3, "a\r\nb"), 1);
  EXPECT_EQ(link.Wire(), "DWL\tRWT\t\r\nRWT\t3\ta\vb\t\r\nEND\tRWT\t\r\n");
  link.sent.clear();
  link.Answer("RWT\t3\ta\vb\t").Answer("END\t");
  char text[256];
  // Without a terminator written by the call, the string comparison would run on into the z's.
  std::memset(text, 'z', sizeof text);
  ASSERT_EQ(KQ_GetRWText(link.Handle(), 3, text), 1);
  EXPECT_STREQ(text, "a\r\nb");
  EXPECT_EQ(link.Wire(), "UPL\tRWT\t3\t\r\nUPL\tEND\t\r\n");
}

// The value is stored before the missing END makes the call fail, so a caller can see 0 returned
// and its variable changed all the same.
TEST(RWValues, AnUploadWithoutEndFailsButKeepsWhatCame) {
  TestLink link;
  link.Answer("RWS\t1\t5\t");
  int value = 0;
  EXPECT_EQ(KQ_GetRWSpec(link.Handle(), 1, &value), 0);
  EXPECT_EQ(value, 5);
}

// The limit is on the upper side: 10000000 is refused before anything is sent, 9999999 passes, and
// so does -5.
TEST(Password, SevenDigitsAtMost) {
  TestLink link;
  EXPECT_EQ(KQ_SetPassword(link.Handle(), 1, 10000000), 0);
  EXPECT_TRUE(link.sent.empty());
  ASSERT_EQ(KQ_SetPassword(link.Handle(), 1, 9999999), 1);
  EXPECT_EQ(link.Wire(), "DWL\tPAS\t\r\nPAS\t1\t9999999\t\r\nEND\tPAS\t\r\n");
  EXPECT_EQ(KQ_SetPassword(link.Handle(), 2, -5), 1);
}

TEST(SingleValues, NullOrClosedLinksSendNothing) {
  TestLink link;
  link.open = false;
  TimeRecord t{};
  int v = 0;
  char text[256];
  EXPECT_EQ(KQ_SetTime(link.Handle(), &t), 0);
  EXPECT_EQ(KQ_GetTime(link.Handle(), &t), 0);
  EXPECT_EQ(KQ_SetRWSpec(link.Handle(), 1, 1), 0);
  EXPECT_EQ(KQ_GetRWSpec(link.Handle(), 1, &v), 0);
  EXPECT_EQ(KQ_SetRWText(link.Handle(), 1, "x"), 0);
  EXPECT_EQ(KQ_GetRWText(link.Handle(), 1, text), 0);
  EXPECT_EQ(KQ_SetPassword(link.Handle(), 1, 1), 0);
  EXPECT_EQ(KQ_SetPassword(nullptr, 1, 1), 0);
  EXPECT_TRUE(link.sent.empty());
}

// A link whose destruction the test can observe after KQ_Close deleted it.
class WatchedLink : public TestLink {
 public:
  // Holds references to the test's locals, which must outlive the link.
  WatchedLink(std::string &wire, bool &destroyed) : wire_(wire), destroyed_(destroyed) {}
  ~WatchedLink() override {
    // The last chance to read the wire, as the link is gone once KQ_Close returns; the base part
    // with its sent lines still exists while this body runs.
    wire_ = Wire();
    destroyed_ = true;
  }

 private:
  std::string &wire_;
  bool &destroyed_;
};

TEST(Close, ReadsTheClockThenDestroysAnyLink) {
  std::string wire;
  bool destroyed = false;
  // Allocated with new because KQ_Close deletes the link; one on the stack would be destroyed
  // twice.
  auto *link = new WatchedLink(wire, destroyed);
  link->Answer("TIM\t12\t4\t22\t9\t5\t7\t").Answer("END\t");
  KQ_Close(link->Handle());
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(wire, "UPL\tTIM\t\r\nUPL\tEND\t\r\n");

  destroyed = false;
  link = new WatchedLink(wire, destroyed);
  // A closed link is still deleted, but without the clock request, so the destructor overwrites
  // wire with an empty text.
  link->open = false;
  KQ_Close(link->Handle());
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(wire, "");
  KQ_Close(nullptr);
}

}  // namespace
}  // namespace vantrel::test
