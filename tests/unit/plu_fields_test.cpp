// PLU fields reached by name: every name of the string mode's table lands
// on its own field and nowhere else, whatever the letter case.
#include "tables/plu_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using vantrel::GetPluField;
using vantrel::SetPluField;
using vantrel::TaxFields;
using vantrel::TemplateValue;

// Chooses which value the first test writes, how it reads the raw bytes back and whether the
// getter must report text.
enum class Kind { Int, Real, Text };

// One expected field: its name as text, and its place and width as the compiler lays out
// PluRecord. The expectation thus does not depend on the lookup under test.
struct Name {
  const char *name;
  std::size_t offset;
  std::size_t size;
  Kind kind;
};

// The string and the offset come from the same token, so a row cannot pair a name with another
// member, and a misspelt member does not compile.
#define N(f, k) \
  Name { #f, offsetof(PluRecord, f), sizeof(PluRecord::f), Kind::k }
// Pastes the group prefix onto five members: DA(DA1) gives the rows DA1_Sort, DA1_Day,
// DA1_LowerLimit, DA1_UpperLimit and DA1_Number.
#define DA(g)                                                                          \
  N(g##_Sort, Int), N(g##_Day, Int), N(g##_LowerLimit, Real), N(g##_UpperLimit, Real), \
      N(g##_Number, Real)

const std::vector<Name> &AllNames() {
  static const std::vector<Name> names{
      N(Number, Int),
      N(ItemCode, Int),
      N(Index, Text),
      N(Unit, Int),
      N(Price, Real),
      N(Cost, Real),
      N(Tare, Real),
      N(B1_Print, Int),
      N(B1_Bar, Int),
      N(B1_BarFlag, Int),
      N(B2_Print, Int),
      N(B2_Bar, Int),
      N(B2_BarFlag, Int),
      N(Class, Int),
      N(Name, Text),
      N(Text1, Text),
      N(Text2, Text),
      N(Text3, Text),
      N(Text4, Text),
      N(Text5, Text),
      N(Text6, Text),
      N(Text7, Text),
      N(PS_SaleDate, Int),
      N(PS_SaleTime, Int),
      N(PS_PackDate, Int),
      N(PS_PackTime, Int),
      N(PS_ShelfDate, Int),
      N(PC_SaleDate, Int),
      N(PC_SaleTime, Int),
      N(PC_PackDate, Int),
      N(PC_PackTime, Int),
      N(PC_ShelfDate, Int),
      N(DF_LowerSort, Int),
      N(DF_UpperSort, Int),
      N(DF_LowerNumber, Real),
      N(DF_UpperNumber, Real),
      DA(DA1),
      DA(DA2),
      DA(DA3),
      DA(DA4),
      N(TaxType, Int),
      N(TaxRate, Int),
      N(SspValue1, Int),
      N(SspValue2, Int),
      N(SspValue3, Int),
      N(SspValue4, Int),
  };
  return names;
}

// 1 gives upper case, 2 lower case, and any other value leaves the name as it is. The cast to
// unsigned char is needed because toupper and tolower are undefined for negative char values.
std::string Cased(std::string s, int how) {
  for (char &c : s) {
    auto u = static_cast<unsigned char>(c);
    if (how == 1) c = static_cast<char>(std::toupper(u));
    if (how == 2) c = static_cast<char>(std::tolower(u));
  }
  return s;
}

TemplateValue Number(double n) { return TemplateValue{false, n, {}}; }
TemplateValue Text(std::string t) { return TemplateValue{true, 0.0, std::move(t)}; }

PluRecord Fresh() {
  PluRecord r;
  // It also leaves text fields without a terminator, so a text that compares equal afterwards
  // proves that the setter wrote its own zero byte.
  std::memset(&r, 0x11, sizeof r);  // a pattern that no setter writes
  return r;
}

// Only the bytes of the named field may differ.
void ExpectOnlyFieldChanged(const PluRecord &before, const PluRecord &after, const Name &n) {
  auto *a = reinterpret_cast<const unsigned char *>(&before);
  auto *b = reinterpret_cast<const unsigned char *>(&after);
  for (std::size_t i = 0; i < sizeof(PluRecord); ++i) {
    // The range is half open: a field at offset 8 with size 4 exempts bytes 8 to 11. The whole
    // width is exempt, so what a text setter leaves behind its terminator is not checked here.
    if (i >= n.offset && i < n.offset + n.size) continue;
    // The ASSERT form leaves this helper at the first stray byte, which avoids one failure per
    // byte; the calling test carries on.
    ASSERT_EQ(a[i], b[i]) << "byte " << i;
  }
}

TEST(PluFields, EveryNameSetsAndReadsItsOwnFieldInAnyCase) {
  // Catches a row dropped from the table. A field added to the table has to raise this number too.
  ASSERT_EQ(AllNames().size(), 62u);
  for (const Name &n : AllNames()) {
    for (int how = 0; how < 3; ++how) {
      std::string name = Cased(n.name, how);
      SCOPED_TRACE(name);
      PluRecord before = Fresh(), r = before;
      // -12.75 tells truncation (-12) from rounding down (-13) and is exact in binary, so the real
      // fields can be compared with plain equality.
      SetPluField(r, name, n.kind == Kind::Text ? Text("abc") : Number(-12.75));
      ExpectOnlyFieldChanged(before, r, n);
      TemplateValue v = GetPluField(r, name);
      // The raw bytes are read beside the getter, because a setter and a getter that both used the
      // same wrong field would still agree with each other.
      const char *field = reinterpret_cast<const char *>(&r) + n.offset;
      switch (n.kind) {
        case Kind::Int: {
          int32_t stored;
          // Copied out rather than dereferenced: the record is packed, so the field may not be
          // aligned for its type.
          std::memcpy(&stored, field, sizeof stored);
          EXPECT_EQ(stored, -12);
          EXPECT_FALSE(v.isText);
          EXPECT_EQ(v.number, -12.0);
          break;
        }
        case Kind::Real: {
          double stored;
          std::memcpy(&stored, field, sizeof stored);
          EXPECT_EQ(stored, -12.75);
          EXPECT_FALSE(v.isText);
          EXPECT_EQ(v.number, -12.75);
          break;
        }
        case Kind::Text:
          EXPECT_STREQ(field, "abc");
          EXPECT_TRUE(v.isText);
          EXPECT_EQ(v.text, "abc");
          break;
      }
    }
  }
}

TEST(PluFields, UnknownNamesChangeNothingAndReadAsZero) {
  // Near misses: a lost letter, a space on either side, a suffix, and group or text numbers one
  // past the last. Matching ignores case but neither trims nor accepts a prefix.
  for (const char *name : {"", "Nmber", "Number ", " Number", "Price2", "DA5_Sort", "Text8"}) {
    SCOPED_TRACE(name);
    PluRecord before = Fresh(), r = before;
    SetPluField(r, name, Number(5));
    SetPluField(r, name, Text("5"));
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
    TemplateValue v = GetPluField(r, name);
    EXPECT_FALSE(v.isText);
    EXPECT_EQ(v.number, 0.0);
  }
}

// The longest leading number counts and the rest is dropped: "  -3.9e1xyz" reads as -39, while
// "0x1A" stops at the x and gives 0. The words inf and nan are not numbers, yet 1e400 overflows to
// infinity in a real field and to the largest int32 in an integer one.
TEST(PluFields, TextValuesAreReadAsNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *text;
    int32_t asInt;
    double asReal;
  } cases[] = {
      {"42", 42, 42.0},
      {"  -3.9e1xyz", -39, -39.0},
      {"+.5", 0, 0.5},
      {"\t7.25 kg", 7, 7.25},
      {"abc", 0, 0.0},
      {"", 0, 0.0},
      {"-", 0, 0.0},
      {".", 0, 0.0},
      {"0x1A", 0, 0.0},
      {"inf", 0, 0.0},
      {"nan", 0, 0.0},
      {"1e400", 2147483647, inf},
      {"-1e400", -2147483647 - 1, -inf},
      {"1e-400", 0, 0.0},
      {"3000000000", 2147483647, 3e9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    PluRecord r = Fresh();
    SetPluField(r, "Number", Text(c.text));
    SetPluField(r, "Price", Text(c.text));
    EXPECT_EQ(r.Number, c.asInt);
    double price = r.Price;  // packed: the assertion must not bind to the field
    EXPECT_EQ(price, c.asReal);
  }
}

// In double arithmetic 19.99 * 100 is slightly below 1999, so a bare cast would store 1998. The
// tolerance has to stay small enough that 0.99999999999999 still becomes 0. NaN is stored as 0.
TEST(PluFields, NumbersTruncateTowardZeroAndSaturate) {
  struct Case {
    double number;
    int32_t stored;
  } cases[] = {{2.9, 2},
               {-2.9, -2},
               // Typed 19.99 scaled to cents: noise in the last bits is no
               // fraction to cut, a fraction in the 15th digit still is.
               {19.99 * 100, 1999},
               {-19.99 * 100, -1999},
               {0.29 * 100, 29},
               {1234567.5, 1234567},
               {0.99999999999999, 0},
               {-0.5, 0},
               {1e12, 2147483647},
               {-1e12, -2147483647 - 1},
               {std::nan(""), 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    PluRecord r = Fresh();
    SetPluField(r, "Class", Number(c.number));
    EXPECT_EQ(r.Class, c.stored);
  }
}

TEST(PluFields, TextsAreCutToTheirField) {
  PluRecord r = Fresh();
  SetPluField(r, "Index", Text(std::string(40, 'i')));
  SetPluField(r, "Name", Text(std::string(300, 'n')));
  // The field is 24 bytes wide and the last one is kept for the terminator, so 23 of the 40
  // characters remain.
  EXPECT_EQ(std::string(r.Index), std::string(23, 'i'));
  EXPECT_EQ(std::string(r.Name), std::string(255, 'n'));
  EXPECT_EQ(GetPluField(r, "index").text, std::string(23, 'i'));

  // An unterminated field reads no further than its width.
  std::memset(r.Index, 'x', sizeof r.Index);
  // With all 24 bytes filled there is no terminator to stop at, so the result is one character
  // longer than a text the setter stored.
  EXPECT_EQ(GetPluField(r, "Index").text, std::string(24, 'x'));
}

TEST(PluFields, NumberGivenForATextFieldIsWrittenWithSixDecimals) {
  PluRecord r = Fresh();
  SetPluField(r, "Text3", Number(12.5));
  EXPECT_STREQ(r.Text3, "12.500000");
}

TEST(PluFields, TaxFieldsAreSetUnlessTheDialectIgnoresThem) {
  PluRecord r = Fresh();
  SetPluField(r, "TaxType", Number(7.9));
  SetPluField(r, "taxrate", Text("16"));
  EXPECT_EQ(r.TaxType, 7);
  EXPECT_EQ(r.TaxRate, 16);

  // Ignore covers TaxType and TaxRate only: they keep 7 and 16, while SspValue1 still takes the 1.
  SetPluField(r, "TaxType", Number(1), TaxFields::Ignore);
  SetPluField(r, "TaxRate", Number(1), TaxFields::Ignore);
  SetPluField(r, "SspValue1", Number(1), TaxFields::Ignore);
  EXPECT_EQ(r.TaxType, 7);
  EXPECT_EQ(r.TaxRate, 16);
  EXPECT_EQ(r.SspValue1, 1);
  EXPECT_EQ(GetPluField(r, "TAXRATE").number, 16.0);
}

}  // namespace
