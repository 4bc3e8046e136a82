#include "protocol/codec.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "test_link.h"

namespace vantrel {
namespace {

using Fields = std::vector<std::string>;

// Copies the views into strings of their own, so the result can be compared with Fields and
// doesn't depend on the line staying alive.
Fields Split(std::string_view line, char sep = '\t') {
  Fields out;
  for (auto f : SplitFields(line, sep)) out.emplace_back(f);
  return out;
}

// A TAB ends a field rather than standing between two, so a closing TAB adds nothing and a single
// "\t" is one empty field. A tail without a TAB still counts.
TEST(SplitFields, Cases) {
  struct Case {
    std::string line;
    Fields fields;
  } cases[] = {
      {"UPL\tBAR\t0\t", {"UPL", "BAR", "0"}},
      {"\t", {""}},
      {"", {}},
      {"BAR\t1\t", {"BAR", "1"}},
      {"a\t\tb", {"a", "", "b"}},
      {"single", {"single"}},
      {"\t\t", {"", ""}},
      {"a\tb", {"a", "b"}},
  };
  for (const auto &c : cases) EXPECT_EQ(Split(c.line), c.fields) << "line: " << c.line;
  EXPECT_EQ(Split("192.168.1.101:4000", ':'), (Fields{"192.168.1.101", "4000"}));
}

TEST(SplitFields, ReusedVectorIsClearedFirst) {
  std::vector<std::string_view> out;
  SplitFields("a\tb\tc\t", '\t', out);
  SplitFields("x\t", '\t', out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "x");
}

// Reading stops at the first byte that is no digit, so "12abc" is 12, but "- 4" has no digit right
// after its sign and gives the default. Values beyond int32 give the default as well; they are
// neither clamped nor wrapped.
TEST(ReadDecimal, Cases) {
  struct Case {
    std::string field;
    int32_t def;
    int32_t expected;
  } cases[] = {
      {"", 5, 5},
      {"abc", 5, 5},
      {"99999999999", 5, 5},
      {" 42", 0, 42},
      {"\t\r\n\v\f42", 0, 42},
      {"-7x", 0, -7},
      {"+12", 0, 12},
      {"12abc", 0, 12},
      {"-", 3, 3},
      {"+", 3, 3},
      {"2147483647", 0, 2147483647},
      {"-2147483648", 0, std::numeric_limits<int32_t>::min()},
      {"2147483648", 9, 9},
      {"-2147483649", 9, 9},
      {"00000000000000000042", 0, 42},
      {"- 4", 1, 1},
      {"4 2", 0, 4},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(ReadDecimal(c.field, c.def), c.expected) << "field: '" << c.field << "'";
  }
}

TEST(ReadPort, Cases) {
  struct Case {
    std::string field;
    bool ok;
    uint16_t port;
  } cases[] = {
      {"4000", true, 4000}, {"65535", true, 65535}, {"65536", false, 0}, {"abc", false, 0},
      {"", false, 0},       {"-1", true, 65535},    {" +80", true, 80},  {"80x", true, 80},
  };
  for (const auto &c : cases) {
    uint16_t port = 0;
    EXPECT_EQ(ReadPort(c.field, port), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(port, c.port) << c.field;
    }
  }
}

// All calls append to the same string. The int32 minimum is included because it has no positive
// counterpart in that type.
TEST(WriteNumbers, SignedUnsignedAndPort) {
  std::string s;
  WriteSigned(s, -1);
  s += '|';
  WriteUnsigned(s, static_cast<uint32_t>(-1));
  s += '|';
  WriteSigned(s, 0);
  s += '|';
  WriteSigned(s, -5);
  s += '|';
  WriteSigned(s, std::numeric_limits<int32_t>::min());
  s += '|';
  WritePort(s, 33581);
  EXPECT_EQ(s, "-1|4294967295|0|-5|-2147483648|33581");
}

std::string Real(double v) {
  std::string s;
  WriteReal(s, v);
  return s;
}

TEST(WriteReal, IgnoresTheProcessLocale) {
  const char *old = std::setlocale(LC_ALL, nullptr);
  // Copied at once, since a later setlocale call may overwrite the text that old points to.
  std::string saved = old ? old : "C";
  // A German locale writes a decimal comma. Where it isn't installed, the test goes on under
  // C.UTF-8.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_EQ(Real(1234.5), "12345,1");
  std::string s;
  WriteSigned(s, 1234567);
  EXPECT_EQ(s, "1234567");
  // The locale belongs to the whole process, so it must be put back for the tests that follow. The
  // checks above are EXPECTs, so a failure still gets here.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ReadReal, Cases) {
  struct Case {
    std::string field;
    double def;
    double expected;
  } cases[] = {
      {"1234,2", 0, 12.34}, {"5", 0, 5.0},        {"7,x", 0, 7.0},  {"", 1.0, 1.0},
      {"abc", 1.0, 0.0},    {"-125,2", 0, -1.25}, {"35,1", 0, 3.5}, {"12,0", 0, 12.0},
      {"12,-3", 0, 12.0},   {"1,2,3", 0, 0.01},   {",5", 0, 0.0},   {"5,", 0, 5.0},
  };
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(ReadReal(c.field, c.def), c.expected) << c.field;
}

TEST(ReadReal, HostileDecimalCountsStayCheap) {
  // Two billion decimals must not mean two billion steps (nor a text of
  // that length); the value underflows to a zero of M's sign.
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(ReadReal("7,2000000000", 1.0), 0.0);
  // -0.0 equals 0.0, so only the sign bit can show that the minus survived.
  EXPECT_TRUE(std::signbit(ReadReal("-7,2147483647", 1.0)));
  // About 2.1e-321, a subnormal: a large count alone must not turn the result into zero.
  EXPECT_EQ(ReadReal("2147483647,330", 0), 2147483647e-330);
}

TEST(EncodeText, Cases) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"a\r\nb", "a\vb"}, {"a\rb", "a\rb"}, {"a\r\r\nb", "a\r\vb"},
      {"a\nb", "a\nb"},   {"a\tb", "a\tb"}, {"\r\n\r\n", "\v\v"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(EncodeText(c.text), c.expected);
}

TEST(TextTravels, OnlyTextsThatStayOneFieldOfOneLine) {
  struct Case {
    std::string text;
    bool encoded;  // what the text encoder makes of it travels
    bool raw;      // written as it is
  } cases[] = {
      {"", true, true},
      {"Apple 19.99", true, true},
      {"a\tb", false, false},
      {"a\rb", false, false},
      {"a\nb", false, false},
      {"a\r\nb", true, false},
      {"a\r\n\r\nb\r\n", true, false},
      // The encoder pairs from the left: a CR or LF left over is alone.
      {"a\r\r\nb", false, false},
      {"a\r\n\nb", false, false},
      {"a\r", false, false},
      {"\n", false, false},
      // Other control bytes and the code page's high bytes pass.
      {"a\vb\x01\x08\x0c\x0e\x1f", true, true},
      {"\xca\xec\xca\xb3", true, true},
      {"\xca\xec\t", false, false},
      // The text ends at its zero byte.
      {std::string("ok\0\t\r", 5), true, true},
      // Eight bytes at a time: a bad byte in every position of a word.
      {"abcdefgh\tij", false, false},
      {"abcdefghijklmno\n", false, false},
      {"abcdefghijklmnop\r\n", true, false},
      {std::string(255, 'x'), true, true},
      {std::string(200, 'x') + "\t" + std::string(54, 'x'), false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TextTravels(c.text, true), c.encoded) << testing::PrintToString(c.text);
    EXPECT_EQ(TextTravels(c.text, false), c.raw) << testing::PrintToString(c.text);
  }
  for (std::size_t at = 0; at < 24; ++at) {
    std::string text(24, 'y');
    text[at] = '\t';
    EXPECT_FALSE(TextTravels(text, true)) << at;
    text[at] = '\0';
    EXPECT_TRUE(TextTravels(text + "\t", true)) << at;
  }
}

TEST(DecodeText, ExpandsVtThenCuts) {
  char field[25];
  DecodeText(field, sizeof field, std::string(30, 'x'));
  EXPECT_EQ(std::string(field), std::string(24, 'x'));

  // One VT among 23 bytes expands to 25 bytes, of which 24 fit.
  std::string withVt = std::string(23, 'y') + "\v";
  DecodeText(field, sizeof field, withVt);
  EXPECT_EQ(std::string(field), std::string(23, 'y') + "\r");

  char name[256];
  DecodeText(name, sizeof name, "line1\vline2");
  EXPECT_STREQ(name, "line1\r\nline2");

  // A field of one byte has room for the terminator only.
  char one[1] = {'z'};
  DecodeText(one, sizeof one, "abc");
  EXPECT_EQ(one[0], '\0');
}

// The first array has no zero byte, so the size given is the only thing that ends the read.
TEST(FieldText, NeverReadsPastAnUnterminatedField) {
  char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FieldText(field, sizeof field), "abcd");
  char shorter[4] = {'a', '\0', 'c', 'd'};
  EXPECT_EQ(FieldText(shorter, sizeof shorter), "a");
}

TEST(FirstField, EndLinesAreExact) {
  EXPECT_TRUE(IsEndLine("END"));
  EXPECT_TRUE(IsEndLine("END\tBAR\t"));
  EXPECT_FALSE(IsEndLine(" END\tBAR\t"));
  EXPECT_FALSE(IsEndLine("ENDX\t"));
  EXPECT_FALSE(IsEndLine("end\t"));
  EXPECT_FALSE(IsEndLine(""));
  EXPECT_EQ(FirstField("\tBAR"), "");
}

// Text turns CR LF into VT, while Field writes its bytes as they are, so "raw\r\n" keeps its line
// end.
TEST(LineBuilder, EveryFieldEndsWithTab) {
  LineBuilder b("BAR");
  b.Signed(-1).Text("a\r\nb").Real(12.34).Unsigned(7).Field("raw\r\n");
  EXPECT_EQ(b.Line(), "BAR\t-1\ta\vb\t1234,2\t7\traw\r\n\t");
}

TEST(SendFixedLine, AppendsCrLfAndReportsTheLinkResult) {
  test::TestLink link;
  EXPECT_TRUE(SendFixedLine(link, "UPL\tEND\t"));
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.sent[0], "UPL\tEND\t\r\n");
  // With one line already sent, this makes the next send fail, and the result must reach the
  // caller.
  link.failSendAt = 1;
  EXPECT_FALSE(SendFixedLine(link, "CLR\tEND\t"));
}

}  // namespace
}  // namespace vantrel
