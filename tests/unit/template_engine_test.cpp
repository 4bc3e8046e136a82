// The step engine on a fake record: every step both ways, the row index,
// and the bounds of the string-mode dialect.
#include "batch/template_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/clock.h"

namespace vantrel {
namespace {

// Keeps what "@" sets; a field preset as a number or a text reads back so.
class FakeRecord : public TemplateRecord {
 public:
  void SetField(std::string_view name, const TemplateValue &value) override {
    fields[std::string(name)] = value;
  }
  // A name that was never set gives the default value, which the "#S#@missing" case sees as the
  // number 0.
  TemplateValue GetField(std::string_view name) const override {
    auto it = fields.find(std::string(name));
    return it == fields.end() ? TemplateValue{} : it->second;
  }
  // Returns the record itself so that a case table can preset fields within one expression.
  FakeRecord &Number(const std::string &name, double x) {
    fields[name] = TemplateValue{false, x, {}};
    return *this;
  }
  FakeRecord &Text(const std::string &name, const std::string &text) {
    fields[name] = TemplateValue{true, 0.0, text};
    return *this;
  }
  std::map<std::string, TemplateValue> fields;
};

// The prefix keeps the text "1" and the number 1 apart, which a comparison of the bare contents
// would not.
std::string Describe(const TemplateValue &v) {
  return v.isText ? "text:" + v.text : "number:" + std::to_string(v.number);
}
std::string Text(const std::string &s) { return "text:" + s; }
std::string Number(double x) { return "number:" + std::to_string(x); }

// A template must start with #; the first character of each step is its command and the rest its
// argument. A # at the very end adds no step, so the first template gives four.
TEST(TemplateSteps, SplitsOnHashWithinTheBounds) {
  StepList steps = SplitTemplate("#S#DPLU##f0.2#", Dialect::StringMode);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].command, 'S');
  EXPECT_EQ(steps[0].argument, "");
  EXPECT_EQ(steps[1].command, 'D');
  EXPECT_EQ(steps[1].argument, "PLU");
  EXPECT_EQ(steps[2].command, '\0');  // "##": an empty step
  EXPECT_EQ(steps[3].argument, "0.2");

  EXPECT_TRUE(SplitTemplate("S#D", Dialect::StringMode).empty());
  EXPECT_TRUE(SplitTemplate("#", Dialect::StringMode).empty());
  EXPECT_TRUE(SplitTemplate("", Dialect::StringMode).empty());

  std::string many;
  for (int i = 0; i < 120; ++i) many += "#S";
  // String mode stops after 100 steps and drops the others without an error; the command file
  // dialect keeps all 120.
  EXPECT_EQ(SplitTemplate(many, Dialect::StringMode).size(), 100u);
  EXPECT_EQ(SplitTemplate(many, Dialect::CommandFile).size(), 120u);

  std::string longStep = "#C" + std::string(100, 'x');
  // 62 characters of argument plus the command make 63 for a step.
  EXPECT_EQ(SplitTemplate(longStep, Dialect::StringMode)[0].argument.size(), 62u);
  EXPECT_EQ(SplitTemplate(longStep, Dialect::CommandFile)[0].argument.size(), 100u);
}

// Where kept is false, current and rest are not compared.
struct ToScaleCase {
  const char *steps;
  const char *line;
  int32_t row;
  bool kept;
  std::string current;  // the current value at the end
  const char *rest;
};

// Steps run from left to right, each working on the current value and the rest of the line. S
// takes the text up to the separator, a tab unless given, and removes both; L takes a number of
// characters, or the whole rest if the width is 0 or less. An upper-case D that does not match
// drops the line, while d lets it pass: XYZ fails DPLU but not dPLU. Against a number, D compares
// by value, so row 2 matches both D3 and D3x.
TEST(TemplateEngine, StepsTowardsTheScale) {
  // T holds key|value pairs, and the value of the last pair is the default: in 1|A|2|B|x|C, 2
  // gives B and 7 gives C. An odd number of pieces, as in 1|A|2, drops the line even though 1 is
  // listed. For row 4, }RowNo sets 5 and }RowCount sets 4, while the { forms compare the current
  // value instead; 4.9 passes {RowCount because its integer part is 4.
  const ToScaleCase cases[] = {
      {"#S", "x\ty\tz", 0, true, Text("x"), "y\tz"},
      {"#S#S", "x\ty\tz", 0, true, Text("y"), "z"},
      {"#S,", "p,q", 0, true, Text("p"), "q"},
      {"#s;", "no separator", 0, true, Text("no separator"), ""},
      {"#S", "\tlead", 0, true, Text(""), "lead"},
      {"#L3", "abcdef", 0, true, Text("abc"), "def"},
      {"#l6", "abcdef", 0, true, Text("abcdef"), ""},
      {"#L0", "abc", 0, true, Text("abc"), ""},
      {"#L-2", "abc", 0, true, Text("abc"), ""},
      {"#S#F", "12.5x", 0, true, Number(12.5), ""},
      {"#S#f", "abc", 0, true, Number(0), ""},
      {"#Z}RowNo#F", "", 0, true, Number(1), ""},
      {"#Chello", "", 0, true, Text("hello"), ""},
      {"#S#chello", "a\tb", 0, true, Text("hello"), "b"},
      {"#S#DPLU", "PLU\t5", 0, true, Text("PLU"), "5"},
      {"#S#DPLU", "XYZ\t5", 0, false, "", ""},
      {"#S#DPLU", "plu\t5", 0, false, "", ""},
      {"#S#dPLU", "XYZ\t5", 0, true, Text("XYZ"), "5"},
      {"#Z}RowNo#D3", "", 2, true, Number(3), ""},
      {"#Z}RowNo#D3x", "", 2, true, Number(3), ""},
      {"#Z}RowNo#D3", "", 1, false, "", ""},
      {"#S#T1|A|2|B|x|C", "2", 0, true, Text("B"), ""},
      {"#S#T1|A|2|B|x|C", "7", 0, true, Text("C"), ""},
      {"#Z}RowNo#T1|A|2|B|x|C", "", 1, true, Text("B"), ""},
      {"#S#t|Z", "anything", 0, true, Text("Z"), ""},
      {"#S#T1|A|2", "1", 0, false, "", ""},
      {"#S#T", "1", 0, true, Text("1"), ""},
      // At most ten pieces: 6|f is beyond them, so 5|e is the default.
      {"#S#T1|a|2|b|3|c|4|d|5|e|6|f", "6", 0, true, Text("e"), ""},
      {"#S#*100", "1.25", 0, true, Number(125), ""},
      // The integer part of a scaled typed price is the price in cents.
      {"#S#*100#T1999|cents|x|off", "19.99", 0, true, Text("cents"), ""},
      {"#S#/4", "10", 0, true, Number(2.5), ""},
      {"#S#+1.5", "1", 0, true, Number(2.5), ""},
      {"#S#-1", " -2", 0, true, Number(-3), ""},
      {"#Z}RowNo", "", 4, true, Number(5), ""},
      {"#z}RowCount", "", 4, true, Number(4), ""},
      {"#S#Z{RowNo", "5", 4, true, Text("5"), ""},
      {"#S#Z{RowNo", "6", 4, false, "", ""},
      {"#S#Z{RowCount", "4.9", 4, true, Text("4.9"), ""},
      {"#S#z{RowNo", "6", 4, true, Text("6"), ""},
      {"#S#Z}Other", "6", 4, true, Text("6"), ""},
      {"#S#Q#?x##", "a", 0, true, Text("a"), ""},
  };
  for (const ToScaleCase &c : cases) {
    // A new record and engine for each case, so no current value or rest carries over.
    FakeRecord record;
    TemplateEngine engine(Dialect::StringMode, record);
    SCOPED_TRACE(std::string(c.steps) + " on " + c.line);
    // A mismatch ends the whole test here, as the checks below would mean nothing for a line
    // wrongly kept or dropped.
    ASSERT_EQ(engine.ToScale(SplitTemplate(c.steps, Dialect::StringMode), c.line, c.row), c.kept);
    if (!c.kept) continue;
    EXPECT_EQ(Describe(engine.Current()), c.current);
    EXPECT_EQ(engine.Rest(), c.rest);
  }
}

// The first @ stores the text Apple as it is; F turns the second piece into a number before the
// next @, so Price holds 12.5 as a number.
TEST(TemplateEngine, AtStepSetsTheNamedFieldFromTheCurrentValue) {
  FakeRecord record;
  TemplateEngine engine(Dialect::StringMode, record);
  ASSERT_TRUE(
      engine.ToScale(SplitTemplate("#S#@Name#S#F#@Price", Dialect::StringMode), "Apple\t12.5", 0));
  EXPECT_EQ(Describe(record.fields["Name"]), Text("Apple"));
  EXPECT_EQ(Describe(record.fields["Price"]), Number(12.5));
}

struct FromScaleCase {
  const char *steps;
  int32_t row;
  FakeRecord record;
  bool kept;
  const char *output;
};

// Steps run from last to first and each write goes in front of the output: in "#S#@n", @ fetches
// 3, then S writes "3.000000" and a tab. Arithmetic is undone on this way, so *100 divides 125 to
// 1.25 and +1 takes 5 down to 4. D writes its argument instead of checking it, and here C is the
// check: C3 accepts 3.7 by its integer part, C4 does not.
TEST(TemplateEngine, StepsFromTheScale) {
  // L pads numbers with zeros after the sign and drops decimals, so -42.9 in width 5 is -0042, but
  // it does not cut 12345 to width 2. Texts are padded with blanks on the left; L keeps the last
  // characters of a longer one, so abcde gives de, and l leaves it whole. An f argument that is
  // not a plain width and precision, such as %s%n, is ignored and the number prints with six
  // decimals.
  const FromScaleCase cases[] = {
      {"#L5#@n", 0, FakeRecord().Number("n", 42), true, "00042"},
      {"#L5#@n", 0, FakeRecord().Number("n", -42.9), true, "-0042"},
      {"#L2#@n", 0, FakeRecord().Number("n", 12345), true, "12345"},
      {"#L5#@t", 0, FakeRecord().Text("t", "ab"), true, "   ab"},
      {"#L2#@t", 0, FakeRecord().Text("t", "abcde"), true, "de"},
      {"#l2#@t", 0, FakeRecord().Text("t", "abcde"), true, "abcde"},
      {"#S#@n", 0, FakeRecord().Number("n", 3), true, "3.000000\t"},
      {"#S;#@t", 0, FakeRecord().Text("t", "x"), true, "x;"},
      {"#S#@missing", 0, FakeRecord(), true, "0.000000\t"},
      {"#S#f0.2#@p", 0, FakeRecord().Number("p", 12.5), true, "12.50\t"},
      {"#S#f.0#@p", 0, FakeRecord().Number("p", 13.25), true, "13\t"},
      {"#S#f1#@p", 0, FakeRecord().Number("p", 3), true, "3.000000\t"},
      {"#S#f08.3#@p", 0, FakeRecord().Number("p", -1.5), true, "-001.500\t"},
      {"#S#f%s%n#@p", 0, FakeRecord().Number("p", 2), true, "2.000000\t"},
      {"#S#F0.2#@t", 0, FakeRecord().Text("t", "12.5"), true, "12.5\t"},
      {"#S#Cabc#@t", 0, FakeRecord().Text("t", "abc"), true, "abc\t"},
      {"#S#Cabc#@t", 0, FakeRecord().Text("t", "xyz"), false, ""},
      {"#S#C3#@n", 0, FakeRecord().Number("n", 3.7), true, "3.700000\t"},
      {"#S#C4#@n", 0, FakeRecord().Number("n", 3.7), false, ""},
      {"#S#cabc#@t", 0, FakeRecord().Text("t", "xyz"), true, "xyz\t"},
      {"#S#DPLU", 0, FakeRecord(), true, "PLU\t"},
      {"#S#dPLU", 0, FakeRecord(), true, "PLU\t"},
      {"#S#T1|A|2|B|x|C#@n", 0, FakeRecord().Number("n", 2), true, "B\t"},
      {"#S#T1|A|2|B|x|C#@t", 0, FakeRecord().Text("t", "9"), true, "C\t"},
      {"#S#T1|A|2#@n", 0, FakeRecord().Number("n", 1), false, ""},
      {"#S#*100#@p", 0, FakeRecord().Number("p", 125), true, "1.250000\t"},
      {"#S#/4#@p", 0, FakeRecord().Number("p", 2), true, "8.000000\t"},
      {"#S#+1#@p", 0, FakeRecord().Number("p", 5), true, "4.000000\t"},
      {"#S#-1#@p", 0, FakeRecord().Number("p", 5), true, "6.000000\t"},
      {"#S#Z{RowNo", 2, FakeRecord(), true, "3.000000\t"},
      {"#S#z{RowCount", 2, FakeRecord(), true, "2.000000\t"},
      {"#S#Z}RowNo#@n", 2, FakeRecord().Number("n", 3), true, "3.000000\t"},
      {"#S#Z}RowNo#@n", 2, FakeRecord().Number("n", 4), false, ""},
      {"#S#z}RowNo#@n", 2, FakeRecord().Number("n", 4), true, "4.000000\t"},
      {"#S#Z}RowCount#@t", 2, FakeRecord().Text("t", "2"), true, "2\t"},
  };
  for (const FromScaleCase &c : cases) {
    // The cases are const and the engine takes a record it may change, so it works on a copy.
    FakeRecord record = c.record;
    TemplateEngine engine(Dialect::StringMode, record);
    SCOPED_TRACE(c.steps);
    // The preset must be gone when a record is kept: output is replaced, not appended to.
    std::string output = "untouched";
    ASSERT_EQ(engine.FromScale(SplitTemplate(c.steps, Dialect::StringMode), c.row, output), c.kept);
    if (c.kept) {
      EXPECT_EQ(output, c.output);
    }
  }
}

TEST(TemplateEngine, TextsAreCutTo127AndTheRestOfTheLineTo2047) {
  FakeRecord record;
  TemplateEngine engine(Dialect::StringMode, record);
  std::string line(3000, 'a');
  ASSERT_TRUE(engine.ToScale(SplitTemplate("#L200", Dialect::StringMode), line, 0));
  EXPECT_EQ(engine.Current().text.size(), 127u);
  // The 3000 characters are first cut to 2047. L200 then removes its full 200 from them, although
  // just 127 remain as the current text.
  EXPECT_EQ(engine.Rest().size(), 2047u - 200u);

  record.Text("t", std::string(300, 'b'));
  std::string output;
  ASSERT_TRUE(engine.FromScale(SplitTemplate("#S#@t", Dialect::StringMode), 0, output));
  // The separator is written after the cut and does not count towards the 127.
  EXPECT_EQ(output, std::string(127, 'b') + "\t");

  TemplateEngine unbounded(Dialect::CommandFile, record);
  ASSERT_TRUE(unbounded.ToScale(SplitTemplate("#L200", Dialect::CommandFile), line, 0));
  EXPECT_EQ(unbounded.Current().text.size(), 200u);
  // The command file dialect applies neither bound: 200 characters are taken and 2800 of 3000 are
  // left.
  EXPECT_EQ(unbounded.Rest().size(), 2800u);
}

// A width far past the cut fills no further than the cut keeps: the same
// text as before, without two thousand million blanks on the way.
TEST(TemplateEngine, AHugeWidthFromTheScaleCostsNoMoreThanTheCut) {
  FakeRecord record;
  record.Text("t", "ab");
  const int64_t start = platform::MonotonicMs();
  std::string output;
  TemplateEngine engine(Dialect::StringMode, record);
  ASSERT_TRUE(engine.FromScale(SplitTemplate("#L2000000000#@t", Dialect::StringMode), 0, output));
  // The blanks come first, so they use up all 127 places and the ab at the right end is cut off.
  EXPECT_EQ(output, std::string(127, ' '));
  ASSERT_TRUE(engine.FromScale(SplitTemplate("#l2147483647#@t", Dialect::StringMode), 0, output));
  EXPECT_EQ(output, std::string(127, ' '));
  TemplateEngine unbounded(Dialect::CommandFile, record);
  ASSERT_TRUE(
      unbounded.FromScale(SplitTemplate("#L2000000000#@t", Dialect::CommandFile), 0, output));
  // Here the width itself is held to 4096: 4094 blanks and the two letters, which survive because
  // no cut follows.
  EXPECT_EQ(output, std::string(4094, ' ') + "ab");
  EXPECT_LT(platform::MonotonicMs() - start, 1000);
}

TEST(TemplateEngine, AWriteThatWouldPassTheLineLimitWritesNothingAndTheRestGoesOn) {
  // Run from the last step: 40 texts of 62 characters and a separator; 32
  // of them fit into 2047 characters, the rest are skipped, and the short
  // text of the first step still fits in front.
  std::string steps = "#S#Dab";
  // 62 is the longest argument a step keeps, and the 82 steps in all stay below the bound of 100,
  // so nothing but the line limit can drop a text.
  for (int i = 0; i < 40; ++i) steps += "#S#D" + std::string(62, 'x');
  FakeRecord record;
  TemplateEngine engine(Dialect::StringMode, record);
  std::string output;
  ASSERT_TRUE(engine.FromScale(SplitTemplate(steps, Dialect::StringMode), 0, output));
  // 32 writes of 63 make 2016; one more would reach 2079, past 2047. The three characters of the
  // first step bring it to 2019, which still fits.
  EXPECT_EQ(output.size(), 3u + 32u * 63u);
  EXPECT_TRUE(output.starts_with("ab\t"));
}

}  // namespace
}  // namespace vantrel
