#include "protocol/line_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel {
namespace {

std::vector<std::string> Drain(LineReader &r) {
  std::vector<std::string> out;
  std::string line;
  while (r.Next(line)) out.push_back(line);
  return out;
}

// Feeds the stream in two fragments cut at every position and checks that
// the same lines come out every time.
template <typename Reader>
void ExpectSameAtEverySplit(const std::string &stream, const std::vector<std::string> &lines) {
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    Reader r;
    std::vector<std::string> got;
    r.Feed(stream.substr(0, cut));
    for (auto &l : Drain(r)) got.push_back(l);
    r.Feed(stream.substr(cut));
    for (auto &l : Drain(r)) got.push_back(l);
    EXPECT_EQ(got, lines) << "cut at " << cut;
  }
}

TEST(CrLfLineReader, SameLinesWhereverTheStreamIsCut) {
  ExpectSameAtEverySplit<CrLfLineReader>(
      "INA\tM\tV\t1\t\r\n\r\nBAR\t7\ta\rb\nc\t\r\nEND\tINF\t\r\n",
      {"INA\tM\tV\t1\t", "", "BAR\t7\ta\rb\nc\t", "END\tINF\t"});
}

TEST(CrLfLineReader, KeepsAnUnfinishedLineAndHandsOutOneLinePerCall) {
  CrLfLineReader r;
  r.Feed("A\t\r\nB\t\r\nPART");
  std::string line;
  ASSERT_TRUE(r.Next(line));
  EXPECT_EQ(line, "A\t");
  ASSERT_TRUE(r.Next(line));
  EXPECT_EQ(line, "B\t");
  EXPECT_FALSE(r.Next(line));
  EXPECT_EQ(line, "B\t");
  EXPECT_EQ(r.PendingBytes(), 4u);
  r.Feed("\r");
  EXPECT_FALSE(r.Next(line));
  r.Feed("\n");
  ASSERT_TRUE(r.Next(line));
  EXPECT_EQ(line, "PART");
  EXPECT_EQ(r.PendingBytes(), 0u);
}

TEST(CrLfLineReader, ManyLinesInOneFragmentAllComeOut) {
  CrLfLineReader r;
  std::string stream;
  for (int i = 0; i < 5000; ++i) stream += "L" + std::to_string(i) + "\r\n";
  r.Feed(stream);
  auto lines = Drain(r);
  ASSERT_EQ(lines.size(), 5000u);
  EXPECT_EQ(lines[4999], "L4999");
}

struct EscapedCase {
  const char *name;
  std::string stream;
  std::vector<std::string> lines;
};

class EscapedLineReaderTest : public testing::TestWithParam<EscapedCase> {};

TEST_P(EscapedLineReaderTest, DeliversEveryLineOnceWhereverTheStreamIsCut) {
  ExpectSameAtEverySplit<EscapedLineReader>(GetParam().stream, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EscapedLineReaderTest,
    testing::Values(
        EscapedCase{"crlf", "INA\tM\t1\t\r\nEND\t\r\n", {"INA\tM\t1\t", "END\t"}},
        EscapedCase{"escaped", "INA\tM\t1\t\\\r\\\nEND\t\\\r\\\n", {"INA\tM\t1\t", "END\t"}},
        EscapedCase{"short and empty lines",
                    "a\\\r\\\n\\\r\\\nb\r\n\r\n",
                    {"a", "", "b", ""}},
        EscapedCase{"lone escaped ends", "a\\\rb\\\nc\\\r\nd\r\n", {"a", "b", "c", "d"}},
        EscapedCase{"backslash as data", "C:\\x\\\\\t\r\n", {"C:\\x\\\\\t"}},
        EscapedCase{"lone CR and LF are data", "a\rb\nc\r\n", {"a\rb\nc"}}),
    [](const testing::TestParamInfo<EscapedCase> &p) {
      std::string n = p.param.name;
      for (char &c : n) {
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return n;
    });

TEST(LineReaders, HandOverWhatTheyHoldWhenTheModeChanges) {
  EscapedLineReader escaped;
  escaped.Feed("A\\\r\\\nPAR\\");
  std::string raw = escaped.TakeRaw();
  CrLfLineReader plain;
  plain.Feed(raw);
  plain.Feed("\r\n");
  EXPECT_EQ(Drain(plain), (std::vector<std::string>{"A", "PAR\\"}));
}

TEST(LfLineReader, SameLinesWhereverTheStreamIsCut) {
  // LF alone, CR LF, a lone CR kept, an empty line, and an unfinished tail.
  const std::string stream = "A\tB\n\r\nC\rD\r\n\nE";
  const std::vector<std::string> lines{"A\tB", "", "C\rD", ""};
  ExpectSameAtEverySplit<LfLineReader>(stream, lines);
  LfLineReader r;
  r.Feed(stream);
  EXPECT_EQ(Drain(r), lines);
  EXPECT_EQ(r.TakeRaw(), "E");
}

// The bound lives in the reader: a reader holding exactly the bound without a
// line end is still waiting, one byte more and it is over-long; a line end
// inside the held bytes leaves only the tail to count.
TEST(LineReaders, OverlongOnlyBeyondTheirBound) {
  struct Case {
    const char *name;
    std::unique_ptr<LineReader> reader;
  };
  Case cases[] = {{"crlf", std::make_unique<CrLfLineReader>(0, 4)},
                  {"lf", std::make_unique<LfLineReader>(4)},
                  {"escaped", std::make_unique<EscapedLineReader>(4)}};
  for (Case &c : cases) {
    LineReader &r = *c.reader;
    r.Feed("abcd");
    EXPECT_FALSE(r.Overlong()) << c.name;
    r.Feed("e");
    EXPECT_TRUE(r.Overlong()) << c.name;
    r.TakeRaw();
    r.Feed("abcdef\r\nxy");
    std::string line;
    EXPECT_TRUE(r.Next(line)) << c.name;
    EXPECT_EQ(line, "abcdef") << c.name;
    EXPECT_FALSE(r.Overlong()) << c.name;
  }
  CrLfLineReader standard;
  standard.Feed(std::string(kMaxPendingLineBytes, 'x'));
  EXPECT_FALSE(standard.Overlong());
  standard.Feed("x");
  EXPECT_TRUE(standard.Overlong());
}

}  // namespace
}  // namespace vantrel
