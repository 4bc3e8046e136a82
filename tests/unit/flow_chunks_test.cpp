/*
 * Checks how escaped text is cut into chunks and how traced text is masked and shortened. The
 * Chunks helper calls NextChunk from each new position, so a whole split can be compared as a list
 * of sizes. The trace tests call TraceText directly, with its secret flag worked out by
 * IsSecretLine or given as false.
 */
#include "links/flow_chunks.h"
#include "links/flow_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

std::vector<std::size_t> Chunks(const std::string &escaped, int32_t allowance) {
  std::vector<std::size_t> out;
  std::size_t pos = 0;
  while (pos < escaped.size()) {
    std::size_t c = NextChunk(escaped, pos, allowance);
    // Zero means nothing fits; pos would stay put and the loop would never end.
    if (c == 0) break;
    out.push_back(c);
    pos += c;
  }
  return out;
}

TEST(FlowChunks, DoublesEveryEsc) {
  // The literals are split because B and C are hex digits and would otherwise extend the \x1b
  // escape.
  EXPECT_EQ(DoubleEsc("A\x1b"
                      "B\x1b\x1b"),
            "A\x1b\x1b"
            "B\x1b\x1b\x1b\x1b");
  EXPECT_EQ(DoubleEsc(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(FlowChunks, AtMostAThousandBytesAndNeverMoreThanAllowed) {
  std::string line(2500, 'x');
  EXPECT_EQ(Chunks(line, -1), (std::vector<std::size_t>{1000, 1000, 500}));
  EXPECT_EQ(NextChunk(line, 0, 300), 300u);
  EXPECT_EQ(NextChunk(line, 2400, 300), 100u);
}

TEST(FlowChunks, ADoubledEscIsNeverCut) {
  std::string escaped = DoubleEsc("AB\x1b"
                                  "C");  // A B ESC ESC C
  EXPECT_EQ(NextChunk(escaped, 0, 3), 2u);
  EXPECT_EQ(NextChunk(escaped, 2, 3), 3u);
  EXPECT_EQ(NextChunk(escaped, 2, 1), 0u);  // no room for the pair
  EXPECT_EQ(NextChunk(escaped, 0, 4), 4u);
  std::string run = DoubleEsc("\x1b\x1b\x1b");  // six ESC bytes
  EXPECT_EQ(NextChunk(run, 0, 5), 4u);
  std::string longLine = std::string(999, 'x') + "\x1b";
  // The pair sits at offsets 999 and 1000, across the 1000-byte cut, so the first chunk stops
  // short.
  EXPECT_EQ(Chunks(DoubleEsc(longLine), -1), (std::vector<std::size_t>{999, 2}));
}

TEST(FlowTrace, PasswordLinesAreMaskedAlsoInsideALongerText) {
  EXPECT_EQ(TraceText("PAS\t1\t1234567\t\r\n", IsSecretLine("PAS\t1\t1234567\t\r\n")),
            "PAS\t******");
  EXPECT_TRUE(IsSecretLine("DWL\tPAS\t\r\nPAS\t1\t5\t\r\n"));
  EXPECT_FALSE(IsSecretLine("DWL\tPAS\t\r\n"));
  EXPECT_EQ(TraceText(std::string("AB\0CD", 5), false), "AB");
  EXPECT_EQ(TraceText("0123456789abc", false), "0123456789");
}

}  // namespace
}  // namespace vantrel
