// The string mode's conversions on the real PLU record: the worked example
// both ways, skipped and dropped lines, row numbers, and where the template
// comes from.
#include "batch/string_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/text_lines.h"
#include "protocol/codec.h"
#include "protocol/schema.h"
#include "tables/plu.h"
#include "resources/interface_strings.h"

namespace vantrel {
namespace {

// Checks the conversion between text lines and PLU record lines, in both directions. Steps splits
// a template into a step list; ConvertLines runs it over text lines and yields a DWL to END block,
// which Records parses back into structs, while WriteRecordLines turns a RecordList into text. The
// TemplateSource tests write ".lang" files into a temporary directory, from which
// LoadStringModeSteps and ConvertFile get the template. The loaded interface strings outlast a
// single call, so each of these tests loads its own before it looks for a template.
const char *kExample =
    "#S#DPLU#S#@Number#S#@ItemCode#S#@Name#S#f0.2#@Price#S#@Unit#S#f1#@PS_ShelfDate#S#f1#"
    "@PC_ShelfDate";

StepList Steps(const char *text) { return SplitTemplate(text, Dialect::StringMode); }

// The record of the worked example's first line, every other byte zero.
PluRecord ExampleRecord() {
  PluRecord r;
  std::memset(&r, 0, sizeof r);
  r.Number = 1;
  r.ItemCode = 1001;
  std::strcpy(r.Name, "Apple");
  r.Price = 12.5;
  r.Unit = 3;
  r.PS_ShelfDate = 20;
  r.PC_ShelfDate = 5;
  return r;
}

// The record lines of a converted block, without the opening and end line.
std::vector<PluRecord> Records(const std::string &block) {
  std::vector<PluRecord> records;
  for (const std::string &line : SplitTextLines(block, 0)) {
    std::vector<std::string_view> fields = SplitFields(line, '\t');
    // Also skips the DWL and END lines, whose first field is not PLU.
    if (fields.empty() || fields[0] != "PLU") continue;
    PluRecord r;
    ParseRecordLine(PluSchema(), fields, &r);
    records.push_back(r);
  }
  return records;
}

TEST(StringModeConversion, TheWorkedExampleTowardsTheScale) {
  std::string out;
  // The XYZ line fails the DPLU check and must leave no trace in the block.
  ConvertLines(Steps(kExample), {"PLU\t1\t1001\tApple\t12.5\t3\t20\t5", "XYZ\t2\t1002\tPear"}, out);
  PluRecord expected = ExampleRecord();
  EXPECT_EQ(out, "DWL\tPLU\t\r\n" + BuildRecordLine(PluSchema(), &expected) + "\r\nEND\tPLU\t\r\n");
  // The price 12.5 travels as 125,1: the digits, then the number of decimals.
  EXPECT_NE(out.find("PLU\t1\t1001\t\t3\t125,1\t0,0\t0,0\t0\t0\t0\t0\t0\t0\t0\tApple\t"),
            std::string::npos);  // Class 0: the record starts all zero
}

TEST(StringModeConversion, TheWorkedExampleReadBack) {
  PluRecord r = ExampleRecord();
  RecordList list(sizeof r);
  list.Append(&r);
  // Changing r after Append must not alter the first entry; the list holds its own copy, as the
  // numbers 1 and 2 below show.
  r.Number = 2;
  list.Append(&r);
  std::ostringstream out;
  WriteRecordLines(Steps(kExample), list, out);
  // Numbers print with six decimals unless an f step gives a usable format: f0.2 turns 12.5 into
  // 12.50, while f1 has no point and changes nothing.
  EXPECT_EQ(out.str(),
            "PLU\t1.000000\t1001.000000\tApple\t12.50\t3.000000\t20.000000\t5.000000\t\r\n"
            "PLU\t2.000000\t1001.000000\tApple\t12.50\t3.000000\t20.000000\t5.000000\t\r\n");
}

// With no @ step in the template, the 5 is never stored and the accepted line gives an all-zero
// record.
TEST(StringModeConversion, ACheckKeepsOrDropsALineWithoutSettingFields) {
  std::string out;
  ConvertLines(Steps("#S#DPLU"), {"PLU\t5", "XYZ\t5"}, out);
  std::vector<PluRecord> records = Records(out);
  ASSERT_EQ(records.size(), 1u);
  PluRecord zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(std::memcmp(&records[0], &zero, sizeof zero), 0);
}

// Of the seven lines the first, fifth and last are accepted and get 1, 2 and 3; a count over all
// lines would give 1, 5 and 7.
TEST(StringModeConversion, RowNumbersCountOnlyAcceptedLines) {
  std::string out;
  ConvertLines(Steps("#S#DPLU#Z}RowNo#@Number"),
               {"PLU", "", "# comment", "XYZ", "PLU", "#PLU", "PLU"}, out);
  std::vector<PluRecord> records = Records(out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Number, 1);
  EXPECT_EQ(records[1].Number, 2);
  EXPECT_EQ(records[2].Number, 3);

  // From the scale the row is the record's position in the list.
  RecordList list(sizeof(PluRecord));
  for (const PluRecord &r : records) list.Append(&r);
  std::ostringstream back;
  // Read from the end: {RowCount supplies the row from 0, L3 pads it to 000, @Number fetches the
  // field and }RowNo checks it against the row plus one. A record whose Number did not match would
  // be left out.
  WriteRecordLines(Steps("#S#Z}RowNo#@Number#L3#Z{RowCount"), list, back);
  EXPECT_EQ(back.str(), "1.000000\t000\r\n2.000000\t001\r\n3.000000\t002\r\n");
}

TEST(TextLines, LineEndsPiecesAndTheLastLine) {
  // A CR without LF stays inside its line, an empty line is kept, and the last line needs no line
  // end.
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd\r\n\r\nlast", 10),
            (std::vector<std::string>{"a", "b", "c\rd", "", "last"}));
  // Longer lines are cut into pieces of at most three characters, so abcdefg gives abc, def and g.
  EXPECT_EQ(SplitTextLines("abcdefg\nxy\n", 3),
            (std::vector<std::string>{"abc", "def", "g", "xy"}));
  EXPECT_TRUE(SplitTextLines("", 3).empty());
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadTextLines(nullptr, 3, lines));
  EXPECT_FALSE(ReadTextLines("/nonexistent/input.txt", 3, lines));
}

class TemplateSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // literal.
    char tmpl[] = "/tmp/vantrel-sm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    LoadInterfaceStrings("");
  }
  // The strings are looked up next to the library path with ".lang" in place of ".so"; the library
  // itself need not exist. The temporary stream closes at the end of its statement, so the file is
  // complete before it is loaded.
  void Lang(const std::string &text) {
    std::ofstream(dir / "libfake.lang", std::ios::binary) << text;
    LoadInterfaceStrings((dir / "libfake.so").string());
  }
  std::filesystem::path dir;
};

TEST_F(TemplateSource, TheFirstSlotThatBeginsWithTheMarkCarriesTheTemplate) {
  StepList steps;
  LoadInterfaceStrings((dir / "libfake.so").string());
  EXPECT_EQ(LoadStringModeSteps(steps), kNoTemplate);  // no ".lang" file at all

  // The third line is the first to begin with FILE_PLU, and its steps start at the # after it; the
  // fourth line is not used.
  Lang("Download PLU\nUpload PLU\nFILE_PLU#S#@Name\nFILE_PLU#L3\n");
  ASSERT_EQ(LoadStringModeSteps(steps), kStringOk);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].argument, "Name");

  // The mark is case sensitive.
  Lang("file_plu#S\nx\n");
  EXPECT_EQ(LoadStringModeSteps(steps), kNoTemplate);
  // This line does begin with the mark, but S#x does not start with #, so it counts as unusable
  // and not as absent.
  Lang("FILE_PLUS#x\n");
  EXPECT_EQ(LoadStringModeSteps(steps), kTemplateUnusable);
  Lang("FILE_PLU#\n");
  EXPECT_EQ(LoadStringModeSteps(steps), kTemplateUnusable);
}

TEST_F(TemplateSource, ConvertFileReportsTemplateAndInputFailures) {
  // Both failures below must leave this text alone; success replaces it.
  std::string out = "kept";
  std::string input = (dir / "items.txt").string();
  std::ofstream(input, std::ios::binary) << "PLU\t7\r\n";
  LoadInterfaceStrings((dir / "libfake.so").string());
  EXPECT_EQ(ConvertFile(input.c_str(), out), kNoTemplate);
  Lang("FILE_PLU#S#DPLU#S#@Number\n");
  EXPECT_EQ(ConvertFile((dir / "missing.txt").string().c_str(), out), kInputUnreadable);
  EXPECT_EQ(out, "kept");
  ASSERT_EQ(ConvertFile(input.c_str(), out), kStringOk);
  ASSERT_EQ(Records(out).size(), 1u);
  EXPECT_EQ(Records(out)[0].Number, 7);
}

}  // namespace
}  // namespace vantrel
