// The command-file dialect of the step engine, case by case, each run on
// one line towards the scale as the conversion runs it.
#include <gtest/gtest.h>

#include <optional>

#include "batch/command_file_engine.h"
#include "batch/command_file_format.h"
#include "protocol/schema.h"
#include "tables/plu.h"

namespace vantrel {
namespace {

std::optional<PluRecord> Convert(const std::string &steps, const std::string &line, int32_t r = 0) {
  std::vector<ItemList> blocks = PluBlocks("FILE_PLU#" + steps);
  const CommandFileSteps &engine = CommandFileEngineSteps();
  PluRecord record;
  engine.init(record);
  if (!engine.run(blocks.at(0), line, r, record)) return std::nullopt;
  return record;
}

struct TextCase {
  std::string steps;
  std::string line;
  std::optional<std::string> name;  // nothing: the line is dropped
};

TEST(CommandFileDialect, TextSteps) {
  const std::string a150(150, 'a'), b150(150, 'b');
  const std::vector<TextCase> cases = {
      // S and T are capital only; lower-case s and t do nothing.
      {"S#@Name", "milk\tx", "milk"},
      {"s#@Name", "milk\tx", ""},
      {"S#t1|A#@Name", "1", "1"},
      // No bound on the texts: the string mode would cut at 127.
      {"S#P200#@Name", a150 + b150, std::string(100, 'b')},
      // F reads the number and keeps the text.
      {"S#f#@Name", "12.5x", "12.5x"},
      {"S#F0.2#@Name", "7", "7"},
      // D: texts exactly, numbers whole; d does nothing.
      {"S#DPLU#S#@Name", "PLU\tok", "ok"},
      {"S#DPLU#S#@Name", "plu\tok", std::nullopt},
      {"S#dXYZ#S#@Name", "PLU\tok", "ok"},
      {"S#F#D1.5#C=#@Name", "1.5", "="},
      {"S#F#D1.5#C=#@Name", "1.7", std::nullopt},
      {"S#F#D2#C=#@Name", "2.0", "="},
      // T: the last pair is the default; a lone last key stops.
      {"S#T1|A|2|B|x|C#@Name", "2", "B"},
      {"S#T1|A|2|B|x|C#@Name", "7", "C"},
      {"S#T1|A|2|B|x#@Name", "2", "B"},
      {"S#T1|A|2|B|x#@Name", "7", std::nullopt},
      {"S#Tx#@Name", "7", std::nullopt},
      {"S#F#T1|A|x|B#@Name", "1.9", "A"},
      {"S#T1|a|2|b|3|c|4|d|5|e|6|f|x|z#@Name", "6", "f"},
      // "@" turns a text into the number for a number field, and the
      // number stays the current value.
      {"S#@Number#T1|A|x|B#@Name", "1.7", "A"},
      // C as in the string mode.
      {"C77#@Name", "", "77"},
      // Arithmetic reads a text as a number and, as F here, keeps the text.
      {"S#*2#@Name", "3", "3"},
      {"S#/2#+1#-4#@Name", "8x", "8x"},
      {"S#*2#T6|six|x|other#@Name", "3", "six"},
  };
  for (const auto &c : cases) {
    auto record = Convert(c.steps, c.line);
    ASSERT_EQ(record.has_value(), c.name.has_value()) << c.steps << " on " << c.line;
    if (record) {
      EXPECT_EQ(std::string(record->Name), *c.name) << c.steps << " on " << c.line;
    }
  }
}

TEST(CommandFileDialect, PartStep) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2", "cdef"},    {"2.3", "cde"},   {"0.2", "ab"},   {"0", "abcdef"},
      {"6", ""},        {"9.2", ""},      {"-1.2", "ef"},  {"-3.2", "cd"},
      {"-3", ""},       {"-3.9", "abcd"}, {"-6.2", "a"},   {"-7.2", ""},
      {"2.-1", "cdef"}, {"-1.-1", ""},    {"x", "abcdef"}, {"-2147483648.3", ""},
  };
  for (const auto &[arg, want] : cases) {
    auto record = Convert("S#P" + arg + "#@Name", "abcdef");
    ASSERT_TRUE(record) << arg;
    EXPECT_EQ(std::string(record->Name), want) << "P" << arg;
    auto lower = Convert("S#p" + arg + "#@Name", "abcdef");
    EXPECT_EQ(std::string(lower->Name), want) << "p" << arg;
  }
  // A current number stays as it is.
  EXPECT_EQ(Convert("S#F#P1#@Number", "42")->Number, 42);
}

TEST(CommandFileDialect, FieldNames) {
  auto r = Convert("S#@Number#S#@number#S#@TaxType#S#@TaxRate#S#@Price#S#@Index#S#@Class",
                   "7\t8\t3\t4\t1.25\tidx\t2.9");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Number, 7);
  EXPECT_EQ(r->TaxType, 0);
  EXPECT_EQ(r->TaxRate, 0);
  EXPECT_DOUBLE_EQ(r->Price, 1.25);
  EXPECT_STREQ(r->Index, "idx");
  EXPECT_EQ(r->Class, 2);
  // Unknown or miscased names do nothing; the default Class stays.
  auto d = Convert("S#@Classes#@CLASS#@Name", "5");
  EXPECT_EQ(d->Class, 9);
  EXPECT_STREQ(d->Name, "5");
  // Text fields are cut to their width less one byte.
  auto cut = Convert("S#@Index#@Text7", std::string(300, 'x'));
  EXPECT_EQ(std::string(cut->Index), std::string(23, 'x'));
  EXPECT_EQ(std::string(cut->Text7), std::string(255, 'x'));
  // The row words as in the string mode.
  EXPECT_EQ(Convert("Z}RowNo#@Number", "", 4)->Number, 5);
  EXPECT_EQ(Convert("Z}RowCount#@Number", "", 4)->Number, 4);
  EXPECT_FALSE(Convert("S#Z{RowNo", "3", 4));
  // A typed price in cents: 19.99 * 100 is 1998.9999999999998 in binary.
  EXPECT_EQ(Convert("S#*100#@Number", "19.99")->Number, 1999);
  EXPECT_EQ(Convert("S#*100#T1999|ok|x|no#@Name", "19.99")->Name, std::string("ok"));
  // The arithmetic that keeps the text still computes on the number.
  auto sum = Convert("S#*2#+1#@Number#@Name", "3");
  EXPECT_EQ(sum->Number, 7);
  EXPECT_STREQ(sum->Name, "3");
}

}  // namespace
}  // namespace vantrel
