// Vantrel_SetNextRecords stages what the same records staged one by one
// would, for every table it names, and refuses without staging anything.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "flat_exports.h"
#include "test_link.h"
#include "vantrel/vantrel.h"

namespace {

using vantrel::test::FlatExports;
using vantrel::test::TestLink;

// Compares Vantrel_SetNextRecords with the setNext export of each table by what set then puts on
// the wire. Tables lists the exports, ThreeRecords builds a packed array for one table, and Sent
// runs set on a fresh link and returns its text. Sending does not use up what is staged, so Sent
// can be called repeatedly. Staged records live outside the tests' own objects, so setFirst has to
// empty the table before and after each sequence.
std::vector<FlatExports> Tables() {
  return {VANTREL_TEST_FLAT_EXPORTS(PLU, PluRecord),
          VANTREL_TEST_FLAT_EXPORTS(Barcode, BarcodeRecord),
          VANTREL_TEST_FLAT_EXPORTS(Class, ClassRecord),
          VANTREL_TEST_FLAT_EXPORTS(Dept, DeptRecord),
          VANTREL_TEST_FLAT_EXPORTS(Unit, UnitRecord),
          VANTREL_TEST_FLAT_EXPORTS(SCP, ScpRecord),
          VANTREL_TEST_FLAT_EXPORTS(TR1, Tr1Record),
          VANTREL_TEST_FLAT_EXPORTS(TC1, Tc1Record),
          VANTREL_TEST_FLAT_EXPORTS(TS1, Ts1Record),
          VANTREL_TEST_FLAT_EXPORTS(Custom, CustomRecord)};
}

// Three records from Init, each with its own first field, in one array.
std::vector<char> ThreeRecords(const FlatExports &t) {
  std::vector<char> records(3 * t.size);
  for (int32_t i = 0; i < 3; ++i) {
    // Records lie t.size bytes apart without gaps, the layout Vantrel_SetNextRecords is given as
    // well.
    char *r = records.data() + i * t.size;
    t.init(r);
    int32_t first = 7 + i;
    // The record type is unknown here, so the first field is written as raw bytes: 7, 8 and 9 tell
    // the records apart on the wire.
    std::memcpy(r, &first, sizeof first);
  }
  return records;
}

std::string Sent(const FlatExports &t) {
  TestLink link;
  EXPECT_EQ(t.set(link.Handle()), 1);
  return link.Wire();
}

TEST(StagingMany, StagesWhatSetNextWouldForEveryTable) {
  for (const FlatExports &t : Tables()) {
    SCOPED_TRACE(t.name);
    std::vector<char> records = ThreeRecords(t);
    t.setFirst();
    for (int i = 0; i < 3; ++i) t.setNext(records.data() + i * t.size);
    const std::string oneByOne = Sent(t);

    t.setFirst();
    // Named as Vantrel_GetFields names tables: any case, "_" ignored.
    EXPECT_EQ(Vantrel_SetNextRecords(t.name, records.data(), 1), 1);
    std::string lower = std::string("_") + t.name;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Starts at the second record and must append to the one staged above; a call that began anew
    // would send two records instead of three.
    EXPECT_EQ(Vantrel_SetNextRecords(lower.c_str(), records.data() + t.size, 2), 2);
    EXPECT_EQ(Sent(t), oneByOne);
    // A null array is accepted with a count of 0 and changes nothing, whereas the other test has
    // it refused with a count of 2.
    EXPECT_EQ(Vantrel_SetNextRecords(t.name, nullptr, 0), 0);
    EXPECT_EQ(Sent(t), oneByOne);
    t.setFirst();
  }
}

TEST(StagingMany, RefusesWithoutStaging) {
  std::vector<FlatExports> tables = Tables();
  const FlatExports &plu = tables[0];
  std::vector<char> records = ThreeRecords(plu);
  plu.setFirst();
  ASSERT_EQ(Vantrel_SetNextRecords("PLU", records.data(), 1), 1);
  // One record is staged beforehand, so a refusal that emptied the table would show as well as one
  // that added to it.
  const std::string staged = Sent(plu);
  struct Case {
    const char *table;
    const void *records;
    int count;
  };
  for (const Case &c : {Case{"fruit", records.data(), 3}, Case{"PrintFormat", records.data(), 3},
                        Case{nullptr, records.data(), 3}, Case{"PLU", records.data(), -1},
                        Case{"PLU", nullptr, 2}}) {
    SCOPED_TRACE(c.table ? c.table : "(null)");
    EXPECT_EQ(Vantrel_SetNextRecords(c.table, c.records, c.count), -1);
    EXPECT_EQ(Sent(plu), staged);
  }
  plu.setFirst();
}

}  // namespace
