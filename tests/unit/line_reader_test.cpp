#include "protocol/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {
namespace {

// "L<i>" and its ending, built by appending: GCC 12 at -O3 takes the
// inlined insert of "L" + std::string for an overlapping copy (-Wrestrict).
std::string Numbered(int i, const char *ending) {
  std::string line = "L";
  line += std::to_string(i);
  line += ending;
  return line;
}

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
  for (int i = 0; i < 5000; ++i) stream += Numbered(i, "\r\n");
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
        EscapedCase{"short and empty lines", "a\\\r\\\n\\\r\\\nb\r\n\r\n", {"a", "", "b", ""}},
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

// A transport that receives straight into the reader (Space, Commit) and
// takes lines in place (NextView) gets the same lines wherever the stream is
// cut, through a buffer that has to move its unfinished tail and grow; the
// lines of one drain all stay intact until room is asked for again.
TEST(LineReaders, InPlaceReceiveGivesTheSameLinesAndKeepsThemUntilMoreRoomIsAsked) {
  struct Case {
    const char *name;
    std::function<std::unique_ptr<LineReader>()> make;
    std::string stream;
    std::vector<std::string> lines;
  };
  const std::string plain = "INA\tM\t\r\n\r\nBAR\t7\ta\rb\nc\t\r\nEND\tINF\t\r\nTAIL";
  const Case cases[] = {
      {"crlf",
       [] { return std::make_unique<CrLfLineReader>(5); },
       plain,
       {"INA\tM\t", "", "BAR\t7\ta\rb\nc\t", "END\tINF\t"}},
      {"lf",
       [] { return std::make_unique<LfLineReader>(); },
       "A\tB\n\r\nC\rD\r\n\nE",
       {"A\tB", "", "C\rD", ""}},
      {"escaped",
       [] { return std::make_unique<EscapedLineReader>(); },
       "a\\\r\\\nb\r\nc",
       {"a", "b"}},
  };
  for (const Case &c : cases) {
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
      std::unique_ptr<LineReader> r = c.make();
      std::vector<std::string> got;
      for (std::string_view part :
           {std::string_view(c.stream).substr(0, cut), std::string_view(c.stream).substr(cut)}) {
        // Received in two pieces of at most 4 bytes each time, as a small
        // socket buffer would hand them over.
        while (!part.empty()) {
          std::size_t n = std::min<std::size_t>(4, part.size());
          std::memcpy(r->Space(n), part.data(), n);
          r->Commit(n);
          part.remove_prefix(n);
          std::vector<std::string_view> views;
          std::string_view v;
          while (r->NextView(v)) views.push_back(v);
          for (std::string_view kept : views) got.emplace_back(kept);
        }
      }
      EXPECT_EQ(got, c.lines) << c.name << ", cut at " << cut;
    }
  }
  // Many lines in one receive: every view of the drain still reads right
  // after the last line was taken.
  CrLfLineReader r(16);
  std::string stream;
  for (int i = 0; i < 300; ++i) stream += Numbered(i, "\t\r\n");
  std::memcpy(r.Space(stream.size()), stream.data(), stream.size());
  r.Commit(stream.size());
  std::vector<std::string_view> views;
  std::string_view v;
  while (r.NextView(v)) views.push_back(v);
  ASSERT_EQ(views.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(views[i], Numbered(i, "\t")) << i;
}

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
    r.Feed("abcd\r\nxy");
    std::string line;
    EXPECT_TRUE(r.Next(line)) << c.name;
    EXPECT_EQ(line, "abcd") << c.name;
    EXPECT_FALSE(r.Overlong()) << c.name;
    // The CR of a line of exactly the bound may come before its LF.
    r.TakeRaw();
    r.Feed("abcd\r");
    EXPECT_FALSE(r.Overlong()) << c.name;
    r.Feed("\n");
    EXPECT_TRUE(r.Next(line)) << c.name;
  }
  CrLfLineReader standard;
  standard.Feed(std::string(kMaxPendingLineBytes, 'x'));
  EXPECT_FALSE(standard.Overlong());
  standard.Feed("x");
  EXPECT_TRUE(standard.Overlong());
}

// Text files in memory: the LF reader's lines with the ends they had, and
// the same as a text stream reads them.
TEST(TextLines, EachLineWithItsEndAndAsAStreamReadsIt) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> raw;     // each line with its end
    std::vector<std::string> stream;  // as a stream's getline, CR dropped
  } cases[] = {
      {"LF, CR LF, lone CR", "a\nb\r\nc\rd\n", {"a\n", "b\r\n", "c\rd\n"}, {"a", "b", "c\rd"}},
      {"two CRs before LF", "a\r\r\n", {"a\r\r\n"}, {"a\r"}},
      {"empty lines", "\n\r\n\n", {"\n", "\r\n", "\n"}, {"", "", ""}},
      {"last line without end", "a\nlast", {"a\n", "last"}, {"a", "last"}},
      {"last line ending in CR", "a\nlast\r", {"a\n", "last\r"}, {"a", "last"}},
      {"nothing", "", {}, {}},
      {"zero bytes are data",
       std::string("a\0b\n", 4),
       {std::string("a\0b\n", 4)},
       {std::string("a\0b", 3)}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> raw, stream;
    ForEachTextLine(c.text, [&](const TextLine &line) {
      raw.emplace_back(line.Raw());
      EXPECT_EQ(line.Raw(), std::string(line.text) + std::string(line.end)) << c.name;
    });
    ForEachStreamLine(c.text, [&](std::string_view line) { stream.emplace_back(line); });
    EXPECT_EQ(raw, c.raw) << c.name;
    EXPECT_EQ(stream, c.stream) << c.name;
  }
}

// A line over the bound is refused whether it arrives in one piece or in
// many: the lines before it come out, it and everything after it do not.
TEST(LineReaders, ALineOverTheBoundIsRefusedHoweverItArrives) {
  struct Case {
    const char *name;
    std::function<std::unique_ptr<LineReader>()> make;
  } cases[] = {{"crlf", [] { return std::make_unique<CrLfLineReader>(0, 4); }},
               {"lf", [] { return std::make_unique<LfLineReader>(4); }},
               {"escaped", [] { return std::make_unique<EscapedLineReader>(4); }}};
  const std::string stream = "ab\r\nabcde\r\nxy\r\n";
  for (const Case &c : cases) {
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
      std::unique_ptr<LineReader> r = c.make();
      std::vector<std::string> got;
      bool overlong = false;
      for (const std::string &part : {stream.substr(0, cut), stream.substr(cut)}) {
        r->Feed(part);
        for (auto &l : Drain(*r)) got.push_back(l);
        overlong = overlong || r->Overlong();
      }
      EXPECT_EQ(got, std::vector<std::string>{"ab"}) << c.name << ", cut at " << cut;
      EXPECT_TRUE(overlong) << c.name << ", cut at " << cut;
    }
  }
  // Straight into the buffer, as TCP receives, with room for the whole line.
  CrLfLineReader inPlace(64, 4);
  std::memcpy(inPlace.Space(stream.size()), stream.data(), stream.size());
  inPlace.Commit(stream.size());
  std::string_view view;
  EXPECT_TRUE(inPlace.NextView(view));
  EXPECT_FALSE(inPlace.NextView(view));
  EXPECT_TRUE(inPlace.Overlong());
}

}  // namespace
}  // namespace vantrel
