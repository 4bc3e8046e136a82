// The eight flat tables through their exports, on an in-memory link: the
// exact lines a record gives, what received lines give back, and that every
// family is wired to its own code, staging list and upload list.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flat_exports.h"
#include "test_link.h"

namespace {

using vantrel::test::TestLink;

std::string Repeat(const std::string &s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One table's exports plus what its records look like on the wire.
struct Family : vantrel::test::FlatExports {
  int getOk;            // what a complete upload without numbered records gives
  const char *foreign;  // the code of a table whose lines it must skip
  std::string freshLine;
  void (*fill)(void *);
  // Expected line of a record set by fill, also fed back as the received line to prove the round
  // trip.
  std::string filledLine;
};

// Supplies the FlatExports base, which comes before a derived struct's own members in aggregate
// initialization, so it has to stand first in each entry.
#define FAMILY(S, R) VANTREL_TEST_FLAT_EXPORTS(S, R)

// The cast is unchecked: the buffer must hold an R, which rests on each entry of Families pairing
// its record type with the right fill function.
template <typename R>
R &As(void *p) {
  return *static_cast<R *>(p);
}

// Filled records: every integer holds its line position, every real its
// position plus a half, every text "t" and its position, so that a field
// sent in the wrong place shows in the line. Some texts carry CR LF, which
// the line must show as VT.
void FillPlu(void *p) {
  auto &r = As<PluRecord>(p);
  r.Number = 1;
  r.ItemCode = 2;
  std::strcpy(r.Index, "t\r\n3");
  r.Unit = 4;
  // Travels as "55,1", the digits and then the number of decimals. Halves are exact in binary, so
  // the value read back can match byte for byte.
  r.Price = 5.5;
  r.Cost = 6.5;
  r.Tare = 7.5;
  r.B1_Print = 8;
  r.B1_Bar = 9;
  r.B1_BarFlag = 10;
  r.B2_Print = 11;
  r.B2_Bar = 12;
  r.B2_BarFlag = 13;
  r.Class = 14;
  std::strcpy(r.Name, "t15");
  std::strcpy(r.Text1, "t16");
  std::strcpy(r.Text2, "t17");
  std::strcpy(r.Text3, "t18");
  std::strcpy(r.Text4, "t19");
  std::strcpy(r.Text5, "t20");
  std::strcpy(r.Text6, "t21");
  std::strcpy(r.Text7, "t\r\n22");
  r.PS_SaleDate = 23;
  r.PS_SaleTime = 24;
  r.PS_PackDate = 25;
  r.PS_PackTime = 26;
  r.PS_ShelfDate = 27;
  r.PC_SaleDate = 28;
  r.PC_SaleTime = 29;
  r.PC_PackDate = 30;
  r.PC_PackTime = 31;
  r.PC_ShelfDate = 32;
  r.DF_LowerSort = 33;
  r.DF_UpperSort = 34;
  r.DF_LowerNumber = 35.5;
  r.DF_UpperNumber = 36.5;
  r.DA1_Sort = 37;
  r.DA1_Day = 38;
  r.DA1_LowerLimit = 39.5;
  r.DA1_UpperLimit = 40.5;
  r.DA1_Number = 41.5;
  r.DA2_Sort = 42;
  r.DA2_Day = 43;
  r.DA2_LowerLimit = 44.5;
  r.DA2_UpperLimit = 45.5;
  r.DA2_Number = 46.5;
  r.DA3_Sort = 47;
  r.DA3_Day = 48;
  r.DA3_LowerLimit = 49.5;
  r.DA3_UpperLimit = 50.5;
  r.DA3_Number = 51.5;
  r.DA4_Sort = 52;
  r.DA4_Day = 53;
  r.DA4_LowerLimit = 54.5;
  r.DA4_UpperLimit = 55.5;
  r.DA4_Number = 56.5;
  r.TaxType = 57;
  r.TaxRate = 58;
  r.SspValue1 = 59;
  r.SspValue2 = 60;
  r.SspValue3 = 61;
  r.SspValue4 = 62;
}
const char kFilledPlu[] = "PLU\t1\t2\tt\v3\t4\t55,1\t65,1\t75,1\t8\t9\t10\t11\t12\t13\t14\t"
                          "t15\tt16\tt17\tt18\tt19\tt20\tt21\tt\v22\t"
                          "23\t24\t25\t26\t27\t28\t29\t30\t31\t32\t33\t34\t355,1\t365,1\t"
                          "37\t38\t395,1\t405,1\t415,1\t42\t43\t445,1\t455,1\t465,1\t"
                          "47\t48\t495,1\t505,1\t515,1\t52\t53\t545,1\t555,1\t565,1\t"
                          "57\t58\t59\t60\t61\t62\t";

void FillClass(void *p) {
  auto &r = As<ClassRecord>(p);
  r.Number = 1;
  std::strcpy(r.Name, "t\r\n2");
  r.Value1 = 3;
}
void FillDept(void *p) {
  auto &r = As<DeptRecord>(p);
  r.Number = 1;
  std::strcpy(r.Name, "t2");
}
void FillUnit(void *p) {
  auto &r = As<UnitRecord>(p);
  r.Number = 1;
  std::strcpy(r.Name, "t2");
  r.Value1 = 3;
  // A quarter here instead of a half, so that a real with two decimals is covered too: 4.25
  // travels as "425,2".
  r.Value2 = 4.25;
}
void FillScp(void *p) {
  auto &r = As<ScpRecord>(p);
  r.Value1 = 1;
  r.Value2 = 2;
  r.Value3 = 3;
}
void FillTr1(void *p) {
  auto &r = As<Tr1Record>(p);
  r.Number = 1;
  std::strcpy(r.Name, "t2");
}
void FillTc1(void *p) {
  auto &r = As<Tc1Record>(p);
  r.Number = 1;
  std::strcpy(r.Text1, "t2");
  std::strcpy(r.Text2, "t3");
  std::strcpy(r.Text3, "t4");
  std::strcpy(r.Text4, "t5");
  std::strcpy(r.Text5, "t\r\n6");
  r.Value1 = 7.5;
  r.Value2 = 8;
  // Travels as 9, its line position, since the line carries the year minus 2000.
  r.Year = 2009;
  r.Month = 10;
  r.Day = 11;
  r.Hour = 12;
  r.Minute = 13;
  r.Second = 14;
  r.Value3 = 15;
  r.Value4 = 16.5;
}
// The date comes first in this table, so the year is at position 1 and 2001 travels as 1.
// RecordNumber, at position 22, is the one integer that does not hold its position.
void FillTs1(void *p) {
  auto &r = As<Ts1Record>(p);
  r.Year = 2001;
  r.Month = 2;
  r.Day = 3;
  r.Hour = 4;
  r.Minute = 5;
  r.Second = 6;
  r.Value1 = 7;
  std::strcpy(r.Text1, "t8");
  r.Value2 = 9.5;
  r.Value3 = 10.5;
  r.Value4 = 11.5;
  r.Value5 = 12;
  r.Value6 = 13;
  std::strcpy(r.Text2, "t14");
  std::strcpy(r.Text3, "t15");
  std::strcpy(r.Text4, "t16");
  std::strcpy(r.Text5, "t17");
  std::strcpy(r.Text6, "t18");
  std::strcpy(r.Text7, "t19");
  std::strcpy(r.Text8, "t20");
  std::strcpy(r.Text9, "t\r\n21");
  r.RecordNumber = 0;  // keeps the upload result at -1 like the other cases' 1
}

// One entry per table. LongTextsAreCutToTheirField picks entries by index, so an entry added or
// moved anywhere but at the end shifts its cases onto the wrong table.
std::vector<Family> Families() {
  // The fresh lines spell out the defaults that are not zero or empty: 9 for the class of a PLU at
  // position 14, 10 for Value1 of a class, 2 and 1.0 for a unit, month and day 1 in TC1 and TS1. A
  // whole real has no decimals, so 1.0 travels as "1,0". TS1 expects -1 where the others expect 1
  // because its lines here hold record number 0.
  return {
      {FAMILY(PLU, PluRecord), 1, "CLS",
       "PLU\t0\t0\t\t0\t0,0\t0,0\t0,0\t" + Repeat("0\t", 6) + "9\t" + Repeat("\t", 8) +
           Repeat("0\t", 10) + "0\t0\t0,0\t0,0\t" + Repeat("0\t0\t0,0\t0,0\t0,0\t", 4) + "0\t0\t" +
           Repeat("0\t", 4),
       FillPlu, kFilledPlu},
      {FAMILY(Class, ClassRecord), 1, "PLU", "CLS\t0\t\t10\t", FillClass, "CLS\t1\tt\v2\t3\t"},
      {FAMILY(Dept, DeptRecord), 1, "TR1", "DEP\t0\t\t", FillDept, "DEP\t1\tt2\t"},
      {FAMILY(Unit, UnitRecord), 1, "CLS", "UNT\t0\t\t2\t1,0\t", FillUnit,
       "UNT\t1\tt2\t3\t425,2\t"},
      {FAMILY(SCP, ScpRecord), 1, "UNT", "SCP\t0\t0\t0\t", FillScp, "SCP\t1\t2\t3\t"},
      {FAMILY(TR1, Tr1Record), 1, "DEP", "TR1\t0\t\t", FillTr1, "TR1\t1\tt2\t"},
      {FAMILY(TC1, Tc1Record), 1, "TS1",
       "TC1\t0\t" + Repeat("\t", 5) + "0,0\t0\t0\t1\t1\t0\t0\t0\t0\t0,0\t", FillTc1,
       "TC1\t1\tt2\tt3\tt4\tt5\tt\v6\t75,1\t8\t9\t10\t11\t12\t13\t14\t15\t165,1\t"},
      {FAMILY(TS1, Ts1Record), -1, "TC1",
       "TS1\t0\t1\t1\t0\t0\t0\t0\t\t0,0\t0,0\t0,0\t0\t0\t" + Repeat("\t", 8) + "0\t", FillTs1,
       "TS1\t1\t2\t3\t4\t5\t6\t7\tt8\t95,1\t105,1\t115,1\t12\t13\t"
       "t14\tt15\tt16\tt17\tt18\tt19\tt20\tt\v21\t0\t"},
  };
}

std::string Line(const std::string &s) { return s + "\r\n"; }
// The wire code is the first three bytes of the fresh line.
std::string Code(const Family &f) { return f.freshLine.substr(0, 3); }
std::string Command(const char *verb, const Family &f) {
  return Line(std::string(verb) + "\t" + Code(f) + "\t");
}

// GoogleTest builds a new fixture, and with it a new list of families, for each test, but the
// staging lists live in the library and outlast a test. Tests that send staged records therefore
// call setFirst before staging or sending.
class FlatTables : public ::testing::Test {
 protected:
  std::vector<Family> families = Families();
};

TEST_F(FlatTables, RecordFreshFromInitSendsExactLines) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    // Filled with 0x55 so that a field init failed to set would show up in the line rather than
    // pass as a zero.
    std::vector<char> record(f.size, '\x55');
    f.init(record.data());
    EXPECT_EQ(f.setFirst(), 1);
    EXPECT_EQ(f.setNext(record.data()), 1);
    TestLink link;
    EXPECT_EQ(f.set(link.Handle()), 1);
    EXPECT_EQ(link.sent,
              (std::vector<std::string>{Command("DWL", f), Line(f.freshLine), Command("END", f)}));
  }
}

TEST_F(FlatTables, EmptyStagingSendsOnlyTheFrame) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    // Drops records staged by an earlier test, which would otherwise travel inside the frame.
    f.setFirst();
    TestLink link;
    EXPECT_EQ(f.set(link.Handle()), 1);
    EXPECT_EQ(link.sent, (std::vector<std::string>{Command("DWL", f), Command("END", f)}));
  }
}

// Sends the filled record, feeds the same line back as an upload and compares all bytes, so a VT
// in the line must have turned back into CR LF.
TEST_F(FlatTables, FilledRecordSendsEveryFieldInPlaceAndComesBackIdentical) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    // Zeroed because the comparison also covers the bytes behind each text's terminator, which
    // therefore must come back as zeros.
    std::vector<char> record(f.size, 0);
    f.fill(record.data());
    f.setFirst();
    f.setNext(record.data());
    TestLink link;
    ASSERT_EQ(f.set(link.Handle()), 1);
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[1], Line(f.filledLine));

    link.Answer(f.filledLine).Answer("END\t");
    EXPECT_EQ(f.get(link.Handle(), 1), f.getOk);
    ASSERT_EQ(f.getFirst(link.Handle()), 1);
    std::vector<char> back(f.size, '\x55');
    ASSERT_EQ(f.getNext(link.Handle(), back.data()), 1);
    EXPECT_EQ(std::memcmp(back.data(), record.data(), f.size), 0);
    EXPECT_EQ(f.getNext(link.Handle(), back.data()), 0);
  }
}

TEST_F(FlatTables, LineHoldingOnlyTheCodeGivesTheInitRecord) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    TestLink link;
    // Two records, the first without even the tab behind the code. END closes the upload here
    // without its tab, and elsewhere with it.
    link.Answer(Code(f)).Answer(Code(f) + "\t").Answer("END");
    EXPECT_EQ(f.get(link.Handle(), 1), f.getOk);
    // The count given to get travels in the request, and once END has arrived the host answers it
    // with UPL END.
    EXPECT_EQ(link.sent,
              (std::vector<std::string>{Line("UPL\t" + Code(f) + "\t1\t"), Line("UPL\tEND\t")}));
    std::vector<char> expected(f.size), back(f.size, '\x55');
    f.init(expected.data());
    ASSERT_EQ(f.getFirst(link.Handle()), 2);
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(f.getNext(link.Handle(), back.data()), 1);
      EXPECT_EQ(std::memcmp(back.data(), expected.data(), f.size), 0);
    }
  }
}

// The foreign line carries filled fields under another table's code, so it is the code that must
// rule it out. getFirst returns the number of records kept, which must be 1.
TEST_F(FlatTables, ForeignAndEmptyLinesAreSkipped) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    TestLink link;
    link.Answer(std::string(f.foreign) + "\t5\tx\t").Answer("").Answer(Code(f) + "\t");
    link.Answer("END\t");
    EXPECT_EQ(f.get(link.Handle(), 0), f.getOk);
    EXPECT_EQ(f.getFirst(link.Handle()), 1);
  }
}

// The count is written as a 32-bit unsigned number: -1 becomes 2^32 - 1, that is 4294967295.
TEST_F(FlatTables, NegativeCountTravelsAsUnsigned) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    TestLink link;
    EXPECT_EQ(f.clear(link.Handle(), -1), 1);
    link.Answer("END");
    f.get(link.Handle(), -1);
    EXPECT_EQ(link.sent, (std::vector<std::string>{
                             Line("CLR\t" + Code(f) + "\t4294967295\t"), Line("CLR\tEND\t"),
                             Line("UPL\t" + Code(f) + "\t4294967295\t"), Line("UPL\tEND\t")}));
  }
}

TEST_F(FlatTables, NullOrClosedLinkIsRefusedWithoutSending) {
  for (const Family &f : families) {
    SCOPED_TRACE(f.name);
    TestLink closed;
    closed.open = false;
    // A real buffer, so that a refusal by getNext is due to the link and not to a missing record.
    std::vector<char> record(f.size);
    for (KQ_Link *link : {static_cast<KQ_Link *>(nullptr), closed.Handle()}) {
      EXPECT_EQ(f.clear(link, 1), 0);
      EXPECT_EQ(f.set(link), 0);
      EXPECT_EQ(f.get(link, 1), 0);
      EXPECT_EQ(f.getFirst(link), 0);
      EXPECT_EQ(f.getNext(link, record.data()), 0);
    }
    EXPECT_TRUE(closed.sent.empty());
    EXPECT_EQ(closed.receiveCalls, 0);
  }
}

// A received text longer than its field keeps what fits before the
// terminator: 23 bytes of Index, 255 of every 256-byte text.
TEST_F(FlatTables, LongTextsAreCutToTheirField) {
  struct Cut {
    std::size_t family;  // index into Families()
    int position;        // line position of the text
    std::size_t offset;
    std::size_t received;
    std::size_t kept;
  };
  // SCP, index 4, is absent because it has no texts. Each received length exceeds its field, so
  // kept is the field size less one: Index has 24 bytes and keeps 23 of 30.
  const Cut cuts[] = {
      {0, 3, offsetof(PluRecord, Index), 30, 23},    {0, 15, offsetof(PluRecord, Name), 300, 255},
      {0, 22, offsetof(PluRecord, Text7), 300, 255}, {1, 2, offsetof(ClassRecord, Name), 300, 255},
      {2, 2, offsetof(DeptRecord, Name), 300, 255},  {3, 2, offsetof(UnitRecord, Name), 300, 255},
      {5, 2, offsetof(Tr1Record, Name), 300, 255},   {6, 6, offsetof(Tc1Record, Text5), 300, 255},
      {7, 8, offsetof(Ts1Record, Text1), 300, 255},  {7, 21, offsetof(Ts1Record, Text9), 300, 255},
  };
  for (const Cut &c : cuts) {
    const Family &f = families[c.family];
    SCOPED_TRACE(std::string(f.name) + " position " + std::to_string(c.position));
    TestLink link;
    // As many tabs as the position number leave the earlier fields empty: position 3 gives the
    // code, two empty fields and then the text.
    link.Answer(Code(f) + Repeat("\t", c.position) + std::string(c.received, 'x') + "\t")
        .Answer("END");
    f.get(link.Handle(), 1);
    std::vector<char> back(f.size, '\x55');
    ASSERT_EQ(f.getFirst(link.Handle()), 1);
    ASSERT_EQ(f.getNext(link.Handle(), back.data()), 1);
    // Reading up to the terminator checks the length and the terminator together, since back held
    // only 0x55 bytes before getNext.
    EXPECT_EQ(std::string(back.data() + c.offset), std::string(c.kept, 'x'));
  }
}

}  // namespace
