// Every flat table through the simulator over TCP: what a download leaves
// on the scale comes back from an upload as identical records, texts with
// line breaks and texts at their full width included.
#include <vantrel/vantrel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "flat_exports.h"
#include "protocol/schema.h"
#include "sim_process.h"
#include "sim_raw_client.h"
#include "tables/keyed_tables.h"
#include "tables/plu.h"
#include "tables/tc1.h"
#include "tables/ts1.h"

namespace vantrel::test {
namespace {

struct Table {
  FlatExports exports;
  const TableSchema &schema;
};

std::vector<Table> Tables() {
  return {
      {VANTREL_TEST_FLAT_EXPORTS(PLU, PluRecord), PluSchema()},
      {VANTREL_TEST_FLAT_EXPORTS(Class, ClassRecord), ClassSchema()},
      {VANTREL_TEST_FLAT_EXPORTS(Dept, DeptRecord), DeptSchema()},
      {VANTREL_TEST_FLAT_EXPORTS(Unit, UnitRecord), UnitSchema()},
      {VANTREL_TEST_FLAT_EXPORTS(SCP, ScpRecord), ScpSchema()},
      {VANTREL_TEST_FLAT_EXPORTS(TR1, Tr1Record), Tr1Schema()},
      {VANTREL_TEST_FLAT_EXPORTS(TC1, Tc1Record), Tc1Schema()},
      {VANTREL_TEST_FLAT_EXPORTS(TS1, Ts1Record), Ts1Schema()},
  };
}

// Record k of a table: every field distinct (the scale keys records by
// their number), reals that survive the "M,D" form exactly, texts with a
// line break, and in record 0 a first text at its full width.
std::vector<char> Sample(const Table &t, int k) {
  std::vector<char> record(t.exports.size);
  t.exports.init(record.data());
  bool longText = k == 0;
  for (std::size_t i = 0; i < t.schema.fields.size(); ++i) {
    const FieldSpec &f = t.schema.fields[i];
    char *at = record.data() + f.offset;
    auto value = static_cast<int32_t>(k * 100 + static_cast<int>(i) + 1);
    switch (f.kind) {
      case FieldKind::Integer:
      case FieldKind::Year:
        std::memcpy(at, &value, sizeof value);
        break;
      case FieldKind::Real: {
        double real = -(value + 0.25);
        std::memcpy(at, &real, sizeof real);
        break;
      }
      case FieldKind::Text:
      case FieldKind::RawText: {
        std::string text = "r";
        text.append(std::to_string(k)).append("\r\nf").append(std::to_string(i));
        if (longText) text.resize(f.width - 1, 'w');
        longText = false;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = '\0';
        break;
      }
    }
  }
  return record;
}

class TablesRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    link = KQ_Connect(sim.Address().c_str(), 2000, 3000, 0, 1024, 0);
    ASSERT_NE(link, nullptr);
  }
  void TearDown() override { KQ_Close(link); }

  SimProcess sim;
  KQ_Link *link = nullptr;
};

TEST_F(TablesRoundTrip, DownloadedRecordsComeBackIdentical) {
  for (const Table &t : Tables()) {
    SCOPED_TRACE(t.exports.name);
    std::vector<std::vector<char>> sent;
    ASSERT_EQ(t.exports.setFirst(), 1);
    for (int k = 0; k < 3; ++k) {
      sent.push_back(Sample(t, k));
      t.exports.setNext(sent.back().data());
    }
    ASSERT_EQ(t.exports.set(link), 1);
    // TS1 answers with its greatest record number (field 22 of record 2).
    int expected = t.schema.code == "TS1" ? 222 : 1;
    ASSERT_EQ(t.exports.get(link, 0), expected);
    ASSERT_EQ(t.exports.getFirst(link), 3);
    std::vector<char> back(t.exports.size);
    for (const auto &record : sent) {
      ASSERT_EQ(t.exports.getNext(link, back.data()), 1);
      EXPECT_EQ(std::memcmp(back.data(), record.data(), record.size()), 0);
    }
    EXPECT_EQ(t.exports.getNext(link, back.data()), 0);
  }
}

TEST_F(TablesRoundTrip, PricesAreStoredAndAnsweredAsTheDigitsSent) {
  PluRecord item;
  KQ_InitPLU(&item);
  item.Number = 5;
  item.Price = 19.99;
  item.Cost = 1.36;
  item.Tare = 0.015;
  KQ_SetFirstPLU();
  KQ_SetNextPLU(&item);
  ASSERT_EQ(KQ_SetPLU(link), 1);

  ASSERT_EQ(KQ_GetPLU(link, 0), 1);
  ASSERT_EQ(KQ_GetFirstPLU(link), 1);
  PluRecord back;
  ASSERT_EQ(KQ_GetNextPLU(link, &back), 1);
  EXPECT_EQ(std::memcmp(&back, &item, sizeof item), 0);

  // Asked after the upload on the link, so the download is surely stored.
  RawClient raw(sim.Port());
  std::string answer = raw.Upload("PLU", "0");
  EXPECT_TRUE(answer.starts_with("PLU\t5\t0\t\t0\t1999,2\t136,2\t15,3\t")) << answer;
  EXPECT_TRUE(answer.ends_with("\t\r\nEND\tPLU\t\r\n")) << answer;
}

TEST_F(TablesRoundTrip, Ts1UploadAndClearEmptiesWhatWasRead) {
  Table ts1 = Tables().back();
  KQ_SetFirstTS1();
  for (int k = 0; k < 2; ++k) {
    std::vector<char> record = Sample(ts1, k);
    KQ_SetNextTS1(reinterpret_cast<const Ts1Record *>(record.data()));
  }
  ASSERT_EQ(KQ_SetTS1(link), 1);
  EXPECT_EQ(KQ_GetTS1_Clear(link), 122);
  EXPECT_EQ(KQ_GetFirstTS1(link), 2);
  EXPECT_EQ(KQ_GetTS1(link, 0), -1);
  EXPECT_EQ(KQ_GetFirstTS1(link), 0);
}

TEST_F(TablesRoundTrip, ClearEmptiesATable) {
  DeptRecord dept;
  KQ_InitDept(&dept);
  dept.Number = 4;
  std::strcpy(dept.Name, "Bakery");
  KQ_SetFirstDept();
  KQ_SetNextDept(&dept);
  ASSERT_EQ(KQ_SetDept(link), 1);
  ASSERT_EQ(KQ_ClearDept(link, 0), 1);
  ASSERT_EQ(KQ_GetDept(link, 0), 1);
  EXPECT_EQ(KQ_GetFirstDept(link), 0);
}

}  // namespace
}  // namespace vantrel::test
