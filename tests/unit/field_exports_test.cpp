// The public field description against what the library really sends: a
// record filled through the description alone must put every value at the
// line position the description names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/codec.h"
#include "scratch_folder.h"
#include "test_link.h"
#include "vantrel/vantrel.h"

namespace vantrel {
namespace {

using test::ScratchFolder;
using test::TestLink;

// Copies the library's array into a vector. An unknown table, reported as -1, and a table without
// fields both come back empty, so a test that needs the return code calls Vantrel_GetFields
// itself.
std::vector<VantrelField> Fields(const char *table) {
  const VantrelField *fields = nullptr;
  const int count = Vantrel_GetFields(table, &fields);
  if (count <= 0) return {};
  return {fields, fields + count};
}

// A distinct value per field, written through the description, and the
// text the record line must carry for it.
std::string FillField(const VantrelField &f, void *record) {
  auto *at = static_cast<char *>(record) + f.offset;
  const int p = f.position;
  switch (f.type) {
    case VANTREL_FIELD_INTEGER: {
      // Negative and tied to the position, so a swapped field or a lost sign shows: position 3
      // stores -1003 and must travel as "-1003".
      const int32_t v = -1000 - p;
      std::memcpy(at, &v, sizeof v);
      return std::to_string(v);
    }
    case VANTREL_FIELD_YEAR: {
      // The line carries the year minus 2000, so position 9 stores 2009 and must travel as "9".
      const int32_t v = 2000 + p;
      std::memcpy(at, &v, sizeof v);
      return std::to_string(p);
    }
    case VANTREL_FIELD_REAL: {
      // A quarter is exact in binary and needs two decimals, so the text is the value times 100, a
      // comma and the number of decimals: position 5 stores 5.25 and must travel as "525,2".
      const double v = p + 0.25;
      std::memcpy(at, &v, sizeof v);
      return std::to_string(p * 100 + 25) + ",2";
    }
    // Texts repeat one letter chosen by position, 'b' for position 1; positions 26 apart share a
    // letter. A width of 256 gives 255 letters plus the terminator.
    default: {
      // The whole width but the terminator, so a wrong width shows.
      std::string text(static_cast<std::size_t>(f.width - 1), static_cast<char>('a' + p % 26));
      std::memcpy(at, text.c_str(), text.size() + 1);
      return text;
    }
  }
}

// Fills one record through the description, stages and sends it, then compares the record line
// field by field. Record and the three exports must belong to the named table, since its offsets
// are applied to Record. A failed ASSERT leaves only this function, so the caller goes on to its
// next table.
template <typename Record>
void ExpectLinePositions(const char *table, int(VANTREL_CALL *stageFirst)(),
                         int(VANTREL_CALL *stageNext)(const Record *),
                         int(VANTREL_CALL *send)(KQ_Link *)) {
  SCOPED_TRACE(table);
  const std::vector<VantrelField> fields = Fields(table);
  ASSERT_FALSE(fields.empty());
  Record record{};
  std::vector<std::string> expected(fields.size() + 1);
  for (const VantrelField &f : fields) {
    ASSERT_GE(f.position, 1);
    // Checked before FillField writes, as a field reaching past the record would overwrite other
    // memory.
    ASSERT_LE(static_cast<std::size_t>(f.offset + f.width), sizeof(Record)) << f.name;
    expected[static_cast<std::size_t>(f.position)] = FillField(f, &record);
  }
  // Staging belongs to the library and not to a link, so records left by an earlier test are
  // dropped first; otherwise they would add lines to the three expected below.
  stageFirst();
  stageNext(&record);
  TestLink link;
  ASSERT_EQ(send(link.Handle()), 1);
  ASSERT_EQ(link.sent.size(), 3u);
  std::string line = link.sent[1];
  ASSERT_GE(line.size(), 2u);
  line.resize(line.size() - 2);  // CR LF
  std::vector<std::string_view> got = SplitFields(line, '\t');
  ASSERT_EQ(got.size(), fields.size() + 1);
  for (const VantrelField &f : fields) {
    EXPECT_EQ(got[static_cast<std::size_t>(f.position)],
              expected[static_cast<std::size_t>(f.position)])
        << f.name;
  }
}

TEST(FieldExports, EveryFieldTravelsAtItsPositionFromItsOffset) {
  ExpectLinePositions<PluRecord>("plu", KQ_SetFirstPLU, KQ_SetNextPLU, KQ_SetPLU);
  ExpectLinePositions<BarcodeRecord>("barcode", KQ_SetFirstBarcode, KQ_SetNextBarcode,
                                     KQ_SetBarcode);
  ExpectLinePositions<UnitRecord>("unit", KQ_SetFirstUnit, KQ_SetNextUnit, KQ_SetUnit);
  ExpectLinePositions<Tc1Record>("tc1", KQ_SetFirstTC1, KQ_SetNextTC1, KQ_SetTC1);
  ExpectLinePositions<Ts1Record>("ts1", KQ_SetFirstTS1, KQ_SetNextTS1, KQ_SetTS1);
  ExpectLinePositions<ScpRecord>("scp", KQ_SetFirstSCP, KQ_SetNextSCP, KQ_SetSCP);
}

TEST(FieldExports, NamesKeysAndUnknownTables) {
  const struct {
    const char *table;
    const char *key;  // null: no key
    std::size_t count;
  } cases[] = {
      {"plu", "Number", 62},
      {"PLU", "Number", 62},
      {"ts1", "RecordNumber", 22},
      {"scp", "Value1", 3},
      {"class", "Number", 3},
      {"print_format", "Number", 38},
      {"PrintFormat-Item", nullptr, 12},
      {"report", nullptr, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.table);
    const std::vector<VantrelField> fields = Fields(c.table);
    if (c.count) {
      EXPECT_EQ(fields.size(), c.count);
    }
    std::vector<std::string> keys;
    for (const VantrelField &f : fields) {
      if (f.flags & VANTREL_FIELD_KEY) keys.emplace_back(f.name);
    }
    EXPECT_EQ(keys, c.key ? std::vector<std::string>{c.key} : std::vector<std::string>{});
  }
  // Starts as a non-null value that is never dereferenced, so the null seen after the failed call
  // was written by that call.
  const VantrelField *fields = reinterpret_cast<const VantrelField *>(1);
  EXPECT_EQ(Vantrel_GetFields("pluu", &fields), -1);
  EXPECT_EQ(fields, nullptr);
  EXPECT_EQ(Vantrel_GetFields(nullptr, &fields), -1);
  EXPECT_EQ(Vantrel_GetFields("plu", nullptr), -1);
}

// Walks the fields in array order: header fields first, then detail fields, with no header field
// after them. Both parts hold offsets into the same ReportRecord, while positions are counted per
// line.
TEST(FieldExports, ReportDetailsFollowTheHeaderOnTheirOwnLine) {
  const std::vector<VantrelField> fields = Fields("report");
  ASSERT_FALSE(fields.empty());
  std::size_t details = 0;
  for (const VantrelField &f : fields) {
    if (f.flags & VANTREL_FIELD_DETAIL) {
      ++details;
      // Positions start again on the detail line.
      if (details == 1) {
        EXPECT_EQ(f.position, 1) << f.name;
      }
    } else {
      EXPECT_EQ(details, 0u) << f.name << " after a detail field";
    }
    EXPECT_LE(static_cast<std::size_t>(f.offset + f.width), sizeof(ReportRecord)) << f.name;
  }
  EXPECT_GT(details, 0u);
}

// The number in a definition row picks the array slot, and the order of the rows gives the line
// position: DEC 7 is the second row, so it sits at position 2.
TEST(FieldExports, TheCustomTableFollowsItsLoadedDefinition) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Ok());
  ASSERT_EQ(KQ_LoadCustom(folder.Write("a.def", "TR1\nINT\t3\nTEXT\t1\n").c_str()), 1);
  const std::vector<VantrelField> first = Fields("custom");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_STREQ(first[0].name, "Int3");
  EXPECT_EQ(first[0].offset, static_cast<int>(offsetof(CustomRecord, Int[3])));
  EXPECT_EQ(first[0].flags, VANTREL_FIELD_KEY);
  EXPECT_STREQ(first[1].name, "Text1");
  EXPECT_EQ(first[1].width, 256);
  // The same definition keeps the same array.
  const VantrelField *a = nullptr;
  const VantrelField *b = nullptr;
  Vantrel_GetFields("custom", &a);
  Vantrel_GetFields("custom", &b);
  EXPECT_EQ(a, b);
  ASSERT_EQ(KQ_LoadCustom(folder.Write("b.def", "TR1\nID\t0\nDEC\t7\nTEXT\t0\n").c_str()), 1);
  const std::vector<VantrelField> second = Fields("custom");
  ASSERT_EQ(second.size(), 3u);
  EXPECT_STREQ(second[0].name, "Id");
  EXPECT_EQ(second[1].type, VANTREL_FIELD_REAL);
  EXPECT_EQ(second[1].position, 2);
}

}  // namespace
}  // namespace vantrel
