// The defaults that differ between a field missing from a received line
// (the Init default stays) and one that is present but unreadable (0), and
// the year carried minus 2000.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <string>

#include "test_link.h"

namespace {

using vantrel::test::TestLink;

template <typename R, typename Get, typename First, typename Next>
R UploadOne(const std::string &line, Get get, First first, Next next) {
  TestLink link;
  link.Answer(line).Answer("END\t");
  EXPECT_EQ(get(link.Handle(), 1), 1);
  R record{};
  EXPECT_EQ(first(link.Handle()), 1);
  EXPECT_EQ(next(link.Handle(), &record), 1);
  return record;
}

TEST(UnitDefaults, AbsentFieldsKeepInitValuesUnreadableOnesReadZero) {
  struct Case {
    const char *line;
    int32_t value1;
    double value2;
  } cases[] = {
      {"UNT\t3\tKilo\t", 2, 1.0},         {"UNT\t3\tKilo\t7\t", 7, 1.0},
      {"UNT\t3\tKilo\t7\t5\t", 7, 5.0},   {"UNT\t3\tKilo\t\t\t", 0, 0.0},
      {"UNT\t3\tKilo\tx\tabc\t", 0, 0.0}, {"UNT\t3\tKilo\t-4\t125,2\t", -4, 1.25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    auto r = UploadOne<UnitRecord>(c.line, KQ_GetUnit, KQ_GetFirstUnit, KQ_GetNextUnit);
    EXPECT_EQ(r.Number, 3);
    EXPECT_STREQ(r.Name, "Kilo");
    EXPECT_EQ(r.Value1, c.value1);
    double value2 = r.Value2;  // packed: the assertion must not bind to the field
    EXPECT_EQ(value2, c.value2);
  }
}

TEST(ClassDefaults, Value1IsTenOnlyWhenAbsent) {
  struct Case {
    const char *line;
    int32_t value1;
  } cases[] = {
      {"CLS\t", 10}, {"CLS\t4\tA\t", 10}, {"CLS\t4\tA\t\t", 0}, {"CLS\t4\tA\t12abc\t", 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    auto r = UploadOne<ClassRecord>(c.line, KQ_GetClass, KQ_GetFirstClass, KQ_GetNextClass);
    EXPECT_EQ(r.Value1, c.value1);
  }
}

TEST(DatedTables, YearTravelsMinus2000) {
  Tc1Record tc1;
  KQ_InitTC1(&tc1);
  tc1.Year = 1999;
  KQ_SetFirstTC1();
  KQ_SetNextTC1(&tc1);
  TestLink link;
  ASSERT_EQ(KQ_SetTC1(link.Handle()), 1);
  EXPECT_EQ(link.sent[1], "TC1\t0\t\t\t\t\t\t0,0\t0\t-1\t1\t1\t0\t0\t0\t0\t0,0\t\r\n");

  auto read =
      UploadOne<Tc1Record>("TC1\t1\t\t\t\t\t\t\t\t12\t", KQ_GetTC1, KQ_GetFirstTC1, KQ_GetNextTC1);
  EXPECT_EQ(read.Year, 2012);
  EXPECT_EQ(read.Month, 1);
  EXPECT_EQ(read.Day, 1);

  // Present but unreadable: the year reads as 0 + 2000, the month as 0.
  read = UploadOne<Tc1Record>("TC1\t1\t\t\t\t\t\t\t\tx\ty\t", KQ_GetTC1, KQ_GetFirstTC1,
                              KQ_GetNextTC1);
  EXPECT_EQ(read.Year, 2000);
  EXPECT_EQ(read.Month, 0);
  EXPECT_EQ(read.Day, 1);

  TestLink ts1Link;
  ts1Link.Answer("TS1\t-3\t\t").Answer("END");
  KQ_GetTS1(ts1Link.Handle(), 1);
  Ts1Record ts1;
  ASSERT_EQ(KQ_GetFirstTS1(ts1Link.Handle()), 1);
  KQ_GetNextTS1(ts1Link.Handle(), &ts1);
  EXPECT_EQ(ts1.Year, 1997);
  EXPECT_EQ(ts1.Month, 0);
  EXPECT_EQ(ts1.Day, 1);
}

TEST(PluUpload, RealsReadAsMantissaAndDecimals) {
  auto r =
      UploadOne<PluRecord>("PLU\t7\t\t\t\t1234,2\t5\t", KQ_GetPLU, KQ_GetFirstPLU, KQ_GetNextPLU);
  EXPECT_EQ(r.Number, 7);
  // Packed reals are copied out: an assertion must not bind to them.
  double price = r.Price, cost = r.Cost, tare = r.Tare;
  EXPECT_DOUBLE_EQ(price, 12.34);
  EXPECT_EQ(cost, 5.0);
  EXPECT_EQ(tare, 0.0);
  EXPECT_EQ(r.Class, 9);
}

// Unlike TS1, the pattern's upload keeps what arrived before a time-out.
TEST(PluUpload, TimeOutBeforeEndKeepsWhatArrived) {
  TestLink link;
  link.Answer("PLU\t1\t").Answer("PLU\t2\t");
  EXPECT_EQ(KQ_GetPLU(link.Handle(), 1), 0);
  EXPECT_EQ(link.sent, std::vector<std::string>{"UPL\tPLU\t1\t\r\n"});
  EXPECT_EQ(KQ_GetFirstPLU(link.Handle()), 2);
}

}  // namespace
