// The custom table: the definition file, the schema built from it, and the
// lines that schema sends and reads.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "tables/custom.h"
#include "test_link.h"

namespace vantrel {
namespace {

using test::ScratchFolder;
using test::TestLink;

// Line ends of both kinds, a field the library does not know, slots out of
// range on both sides.
constexpr std::string_view kExample =
    "PLX\r\nID\t0\r\nTEXT\t2\nDEC\t5\r\nNOTE\t1\r\n\r\nINT\t45\r\n";

class CustomTest : public ::testing::Test {
 protected:
  // Every test starts from a fresh load because the schema belongs to the library, not to the
  // fixture, and AFailedLoadKeepsTheWholeDefinition leaves it as QQ without fields. The load goes
  // through a real file, and a failed ASSERT here keeps the test body from running against a stale
  // schema. KQ_SetFirstCustom restarts the staged records, so one test's records stay out of the
  // lines another test expects.
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    ASSERT_EQ(KQ_LoadCustom(folder.Write("def.txt", kExample).c_str()), 1);
    KQ_SetFirstCustom();
  }
  ScratchFolder folder;
  TestLink link;
};

struct Expected {
  const char *name;
  std::size_t offset;
  FieldKind kind;
};

// The size check must come first: it ends this helper before the loop can index past the shorter
// list. It ends only the helper, so the calling test goes on.
void ExpectFields(const TableSchema &schema, const std::vector<Expected> &expected) {
  ASSERT_EQ(schema.fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(schema.fields[i].name, expected[i].name) << i;
    EXPECT_EQ(schema.fields[i].offset, expected[i].offset) << i;
    EXPECT_EQ(schema.fields[i].kind, expected[i].kind) << i;
  }
}

TEST_F(CustomTest, DefinitionGivesCodeAndClampedSlots) {
  EXPECT_EQ(CustomSchema().code, "PLX");
  ExpectFields(CustomSchema(), {{"Id", offsetof(CustomRecord, Id), FieldKind::Integer},
                                {"Text2", offsetof(CustomRecord, Text[2]), FieldKind::Text},
                                {"Dec5", offsetof(CustomRecord, Dec[5]), FieldKind::Real},
                                {"Int39", offsetof(CustomRecord, Int[39]), FieldKind::Integer}});
  EXPECT_EQ(CustomSchema().Find("int39"), &CustomSchema().fields[3]);
}

TEST(CustomDefinition, SlotRules) {
  struct Case {
    const char *line;
    std::size_t offset;
  };
  const Case cases[] = {
      {"TEXT", offsetof(CustomRecord, Text[0])},
      {"TEXT\t-4", offsetof(CustomRecord, Text[0])},
      {"TEXT\tabc", offsetof(CustomRecord, Text[0])},
      {"INT\t39\textra", offsetof(CustomRecord, Int[39])},
      {"DEC\t40", offsetof(CustomRecord, Dec[39])},
      {"ID\t12", offsetof(CustomRecord, Id)},
  };
  for (const Case &c : cases) {
    TableSchema schema;
    ASSERT_TRUE(ReadCustomDefinition(std::string("C\n") + c.line + "\n", schema)) << c.line;
    ASSERT_EQ(schema.fields.size(), 1u) << c.line;
    EXPECT_EQ(schema.fields[0].offset, c.offset) << c.line;
  }
  // Kinds are case-sensitive; a slot may be named twice.
  TableSchema schema;
  ASSERT_TRUE(ReadCustomDefinition("C\ntext\t1\nInt\t1\n INT\t1\nINT\t1\nINT\t1", schema));
  EXPECT_EQ(schema.fields.size(), 2u);
}

TEST_F(CustomTest, RecordLineFollowsTheDefinition) {
  CustomRecord r;
  KQ_InitCustom(&r);
  // Stages the record while it still has its initial values. The first line sent must show zeros
  // although r changes afterwards, so staging has to copy the record.
  KQ_SetNextCustom(&r);
  r.Id = 7;
  std::strcpy(r.Text[2], "A");
  r.Dec[5] = 2.5;
  r.Int[39] = -3;
  r.Int[0] = 99;  // not in the definition: not sent
  KQ_SetNextCustom(&r);
  EXPECT_EQ(KQ_SetCustom(link.Handle()), 1);
  // A real number travels as its digits without the point, then a comma and the count of decimals:
  // 2.5 is 25,1 and 0 is 0,0.
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tPLX\t\r\n", "PLX\t0\t\t0,0\t0\t\r\n",
                                                 "PLX\t7\tA\t25,1\t-3\t\r\n", "END\tPLX\t\r\n"}));
}

TEST_F(CustomTest, ReceivedLinesFillTheSlotsTheyCarry) {
  link.Answer("PLX\t7\ta\x0b"
              "b\t25,1\t-3\t")
      .Answer("PLX\t9\tB\t")  // stops at the first missing field
      .Answer("PLX")
      .Answer("PLY\t1\t")
      .Answer("PLX\t1\t\t1234\t")
      .Answer("PLX\t1\t\t1234,2\t")
      .Answer("END\t");
  EXPECT_EQ(KQ_GetCustom(link.Handle(), -1), 1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"UPL\tPLX\t4294967295\t\r\n", "UPL\tEND\t\r\n"}));
  ASSERT_EQ(KQ_GetFirstCustom(link.Handle()), 5);
  std::vector<CustomRecord> r(5);
  for (CustomRecord &record : r) ASSERT_EQ(KQ_GetNextCustom(link.Handle(), &record), 1);
  EXPECT_EQ(r[0].Id, 7);
  EXPECT_STREQ(r[0].Text[2], "a\r\nb");
  EXPECT_DOUBLE_EQ(r[0].Dec[5], 2.5);
  EXPECT_EQ(r[0].Int[39], -3);

  CustomRecord expected;
  KQ_InitCustom(&expected);
  expected.Id = 9;
  std::strcpy(expected.Text[2], "B");
  EXPECT_EQ(std::memcmp(&r[1], &expected, sizeof expected), 0);
  KQ_InitCustom(&expected);
  EXPECT_EQ(std::memcmp(&r[2], &expected, sizeof expected), 0);
  EXPECT_DOUBLE_EQ(r[3].Dec[5], 1234.0);
  EXPECT_DOUBLE_EQ(r[4].Dec[5], 12.34);
}

TEST_F(CustomTest, ClearCarriesTheCodeAndAnUnsignedCount) {
  EXPECT_EQ(KQ_ClearCustom(link.Handle(), -1), 1);
  EXPECT_EQ(link.sent, (std::vector<std::string>{"CLR\tPLX\t4294967295\t\r\n", "CLR\tEND\t\r\n"}));
}

TEST_F(CustomTest, AFailedLoadKeepsTheWholeDefinition) {
  EXPECT_EQ(KQ_LoadCustom(folder.Path("missing.txt").c_str()), 0);
  EXPECT_EQ(KQ_LoadCustom(nullptr), 0);
  EXPECT_EQ(KQ_LoadCustom(folder.Path("").c_str()), 0);  // a folder opens but does not read
  // Not even a first line: the old code stays with its fields.
  EXPECT_EQ(KQ_LoadCustom(folder.Write("empty.txt", "").c_str()), 0);
  EXPECT_EQ(CustomSchema().code, "PLX");
  EXPECT_EQ(CustomSchema().fields.size(), 4u);

  // A code alone, even without a line end, is a valid definition. It replaces the old fields with
  // none, so each record line below is just the code and a tab.
  EXPECT_EQ(KQ_LoadCustom(folder.Write("bare.txt", "QQ").c_str()), 1);
  EXPECT_EQ(CustomSchema().code, "QQ");
  EXPECT_TRUE(CustomSchema().fields.empty());
  CustomRecord r;
  KQ_InitCustom(&r);
  KQ_SetNextCustom(&r);
  KQ_SetCustom(link.Handle());
  EXPECT_EQ(link.sent, (std::vector<std::string>{"DWL\tQQ\t\r\n", "QQ\t\r\n", "END\tQQ\t\r\n"}));
}

}  // namespace
}  // namespace vantrel
