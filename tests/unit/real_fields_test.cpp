// Reals on the wire: the "M,D" digits a staged value produces in a PLU line
// and in a custom table's DEC field, what received digits read back as, and
// the round trip every price a shop types has to survive.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "protocol/schema.h"
#include "scratch_folder.h"
#include "tables/custom.h"
#include "tables/plu.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::ScratchFolder;
using test::TestLink;

// field is null for a value that the writer would send as another number
// (0,0): a download holding it is refused.
struct WriterCase {
  double value;
  const char *field;
};

const std::vector<WriterCase> &WriterCases() {
  static const std::vector<WriterCase> cases = {
      {12.34, "1234,2"},
      {19.99, "1999,2"},
      {0.05, "5,2"},
      {-1.25, "-125,2"},
      {-0.5, "-5,1"},
      {3, "3,0"},
      {0, "0,0"},
      {-0.0, "0,0"},
      {9999999, "9999999,0"},
      {-9999999, "-9999999,0"},
      {1e7, nullptr},
      {-1e7, nullptr},
      {9999999.5, nullptr},
      {12345678, nullptr},
      {1e9, nullptr},
      {1234567.5, "1234568,0"},
      {-1234567.5, "-1234568,0"},
      {999999.9, "9999999,1"},
      {999999.95, "1000000,0"},
      {123.456, "123456,3"},
      {0.001, "1,3"},
      {0.1 + 0.2, "3,1"},
      {1e-9, "0,0"},
      {0.00000005, "1,7"},
      {1.36, "136,2"},
      {14.90, "149,1"},
      {4.35, "435,2"},
      {1.0 / 3.0, "3333333,7"},
      {-12345678, nullptr},
      {-2147483648.0, nullptr},
      {-1e12, nullptr},
      {std::nan(""), nullptr},
      {std::numeric_limits<double>::infinity(), nullptr},
      {-std::numeric_limits<double>::infinity(), nullptr},
  };
  return cases;
}

struct ReaderCase {
  const char *field;
  double value;
};

const std::vector<ReaderCase> &ReaderCases() {
  static const std::vector<ReaderCase> cases = {
      {"1234,2", 12.34},
      {"136,2", 1.36},
      {"1999,2", 19.99},
      {"435,2", 4.35},
      {"1998999,5", 19.98999},
      {"1,2,3", 0.01},
      {"12,-3", 12.0},
      {"12,0", 12.0},
      {"1,400", 0.0},
      {"99999999999,2", 0.0},
      {"1,2000000000", 0.0},
      {"-125,2", -1.25},
      {"5", 5.0},
      {"7,x", 7.0},
      {"abc", 0.0},
      {"3333333,7", 0.3333333},
      {"1,23", 1e-23},
      {"5,324", 5e-324},
      {"-1,330", -0.0},
      {"123456,3", 123.456},
  };
  return cases;
}

// Bitwise, so that a signed zero and the last bit of a mantissa count.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The record line KQ_SetPLU sends for the price; "refused" when it
// returned 0 with EINVAL and sent nothing.
std::string SentPluLine(double price) {
  PluRecord r;
  KQ_InitPLU(&r);
  r.Price = price;
  KQ_SetFirstPLU();
  KQ_SetNextPLU(&r);
  TestLink link;
  int result = KQ_SetPLU(link.Handle());
  if (result == 0 && link.sent.empty() && KQ_GetLastError() == EINVAL) return "refused";
  if (result != 1 || link.sent.size() != 3) return {};
  return link.sent[1];
}

TEST(RealsOnTheWire, PluPriceTravelsAsTheDecimalItStandsFor) {
  for (const WriterCase &c : WriterCases()) {
    // Number, ItemCode, Index and Unit come first; Cost follows the price.
    std::string prefix =
        c.field ? std::string("PLU\t0\t0\t\t0\t") + c.field + "\t0,0\t0,0\t" : "refused";
    EXPECT_EQ(SentPluLine(c.value).substr(0, prefix.size()), prefix) << c.value;
  }
}

TEST(RealsOnTheWire, PluPriceReadsAsTheNearestDouble) {
  for (const ReaderCase &c : ReaderCases()) {
    TestLink link;
    link.Answer(std::string("PLU\t1\t0\t\t0\t") + c.field + "\t").Answer("END\t");
    ASSERT_EQ(KQ_GetPLU(link.Handle(), 0), 1) << c.field;
    ASSERT_EQ(KQ_GetFirstPLU(link.Handle()), 1) << c.field;
    PluRecord r;
    ASSERT_EQ(KQ_GetNextPLU(link.Handle(), &r), 1) << c.field;
    EXPECT_TRUE(Same(r.Price, c.value)) << c.field << " read " << r.Price;
  }
}

class CustomDecimals : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    ASSERT_EQ(KQ_LoadCustom(folder.Write("def.txt", "PLX\r\nID\t0\r\nDEC\t3\r\n").c_str()), 1);
  }
  ScratchFolder folder;
};

TEST_F(CustomDecimals, DecFieldsFollowTheSameDigits) {
  KQ_SetFirstCustom();
  std::string expected = "DWL\tPLX\t\r\n";
  for (const WriterCase &c : WriterCases()) {
    if (!c.field) continue;
    CustomRecord r;
    KQ_InitCustom(&r);
    r.Dec[3] = c.value;
    KQ_SetNextCustom(&r);
    expected += std::string("PLX\t0\t") + c.field + "\t\r\n";
  }
  TestLink link;
  ASSERT_EQ(KQ_SetCustom(link.Handle()), 1);
  EXPECT_EQ(link.Wire(), expected + "END\tPLX\t\r\n");
  // One more that the writer cannot carry, and the whole list stays.
  CustomRecord bad;
  KQ_InitCustom(&bad);
  bad.Dec[3] = 1e9;
  KQ_SetNextCustom(&bad);
  TestLink refused;
  EXPECT_EQ(KQ_SetCustom(refused.Handle()), 0);
  EXPECT_EQ(refused.Wire(), "");

  TestLink back;
  for (const ReaderCase &c : ReaderCases()) back.Answer(std::string("PLX\t1\t") + c.field + "\t");
  back.Answer("END\t");
  ASSERT_EQ(KQ_GetCustom(back.Handle(), 0), 1);
  ASSERT_EQ(KQ_GetFirstCustom(back.Handle()), static_cast<int>(ReaderCases().size()));
  for (const ReaderCase &c : ReaderCases()) {
    CustomRecord r;
    ASSERT_EQ(KQ_GetNextCustom(back.Handle(), &r), 1);
    EXPECT_TRUE(Same(r.Dec[3], c.value)) << c.field << " read " << r.Dec[3];
  }
}

TEST_F(CustomDecimals, TypedPricesComeBackUnchanged) {
  const TableSchema &schema = CustomSchema();
  std::vector<std::string_view> fields;
  for (int32_t cents = 0; cents < 10000000; cents += 997) {
    CustomRecord r, back;
    KQ_InitCustom(&r);
    r.Dec[3] = cents / 100.0;
    std::string line = BuildRecordLine(schema, &r);
    SplitFields(line, kTab, fields);
    ParseRecordLine(schema, fields, &back);
    ASSERT_TRUE(Same(back.Dec[3], r.Dec[3])) << line;
  }
}

// Every real of a PLU record line carries a different value, so one line
// checks seventeen of them.
std::vector<const FieldSpec *> PluReals() {
  std::vector<const FieldSpec *> out;
  for (const FieldSpec &f : PluSchema().fields) {
    if (f.kind == FieldKind::Real) out.push_back(&f);
  }
  return out;
}

void SetReal(PluRecord &r, const FieldSpec &f, double v) {
  std::memcpy(reinterpret_cast<char *>(&r) + f.offset, &v, sizeof v);
}
double GetReal(const PluRecord &r, const FieldSpec &f) {
  double v;
  std::memcpy(&v, reinterpret_cast<const char *>(&r) + f.offset, sizeof v);
  return v;
}

// Fills the reals of one PLU line after another with the values it is
// given, parses each line back and compares bit for bit.
class PluRoundTrip {
 public:
  PluRoundTrip() { KQ_InitPLU(&record_); }
  ~PluRoundTrip() { Flush(); }

  void Add(double v) {
    SetReal(record_, *reals_[used_], v);
    if (++used_ == reals_.size()) Flush();
  }

  void Flush() {
    if (used_ == 0) return;
    line_.clear();
    AppendRecordLine(line_, PluSchema(), &record_);
    SplitFields(line_, kTab, fields_);
    PluRecord back;
    ParseRecordLine(PluSchema(), fields_, &back);
    for (std::size_t k = 0; k < used_; ++k) {
      double sent = GetReal(record_, *reals_[k]);
      double got = GetReal(back, *reals_[k]);
      if (!Same(got, sent) && failures_++ < 5) {
        ADD_FAILURE() << sent << " came back as " << got << " from " << line_;
      }
    }
    used_ = 0;
  }

 private:
  const std::vector<const FieldSpec *> reals_ = PluReals();
  PluRecord record_;
  std::size_t used_ = 0;
  std::string line_;
  std::vector<std::string_view> fields_;
  int failures_ = 0;
};

TEST(RealRoundTrip, EveryCentValueThroughAPluLine) {
  PluRoundTrip trip;
  for (int32_t cents = 0; cents < 10000000; ++cents) trip.Add(cents / 100.0);
  for (int32_t cents = 1; cents < 100000; ++cents) trip.Add(-cents / 100.0);
}

TEST(RealRoundTrip, ValuesWithThreeToSevenDecimalsThroughAPluLine) {
  // k / 10^d is what a host holds for a price typed with d decimals, and
  // seven significant digits leave room on the wire for all d of them.
  // Only |k| = 9999999 is left out: there the decimal count sits right on
  // the writer's 999999.9 bound and depends on how the counting rounds.
  std::mt19937_64 rng(12);
  std::uniform_int_distribution<int32_t> mantissa(-9999998, 9999998);
  PluRoundTrip trip;
  for (int d = 3; d <= 7; ++d) {
    for (int i = 0; i < 200000; ++i) trip.Add(mantissa(rng) / kPow10[d]);
    for (int32_t k : {1, -1, 9999998, -9999998, 5000000, 1234567}) trip.Add(k / kPow10[d]);
  }
}

}  // namespace
}  // namespace vantrel
