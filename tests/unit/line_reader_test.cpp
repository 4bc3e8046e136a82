#include "links/line_reader.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vantrel
