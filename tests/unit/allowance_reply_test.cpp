/*
 * Feeds replies to the parser byte by byte and checks where it stops and what number it holds. A
 * reply is ESC, one digit for the count, the letter S and then that many bytes of number text. The
 * table covers complete, malformed and unfinished replies, and a last test reuses one parser after
 * a reset.
 */
#include "links/allowance_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

struct ReplyCase {
  std::string bytes;
  AllowanceReply::Step last;
  int32_t allowance;     // when Complete
  std::size_t consumed;  // bytes fed up to the last step
};

// Stops at the first step that is not NeedMore and counts the byte that caused it, so consumed
// tells exactly where the parser decided.
AllowanceReply::Step FeedAll(AllowanceReply &r, const std::string &bytes, std::size_t &consumed) {
  AllowanceReply::Step step = AllowanceReply::Step::NeedMore;
  consumed = 0;
  for (char c : bytes) {
    step = r.Feed(c);
    ++consumed;
    if (step != AllowanceReply::Step::NeedMore) break;
  }
  return step;
}

class AllowanceReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(AllowanceReplyTest, ReadsTheReply) {
  AllowanceReply r;
  std::size_t consumed = 0;
  EXPECT_EQ(FeedAll(r, GetParam().bytes, consumed), GetParam().last);
  EXPECT_EQ(consumed, GetParam().consumed);
  // The other rows carry 0 as a filler, so the allowance is compared only for a complete reply.
  if (GetParam().last == AllowanceReply::Step::Complete) {
    EXPECT_EQ(r.Allowance(), GetParam().allowance);
  }
}

using S = AllowanceReply::Step;
// ESC, '3', 'S' and "300" make 1 + 1 + 1 + 3 = 6 bytes; "xy" in front makes 8. The wrong letter X
// is refused at once, as byte 3, and the count of 9 only at byte 12. ESC stands in a literal of
// its own because a hex escape would swallow the digit after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowanceReplyTest,
    testing::Values(ReplyCase{"\x1b"
                              "2S-1",
                              S::Complete, -1, 5},
                    ReplyCase{"\x1b"
                              "3S300",
                              S::Complete, 300, 6},
                    ReplyCase{"xy\x1b"
                              "3S300",
                              S::Complete, 300, 8},  // bytes before ESC dropped
                    ReplyCase{"\x1b"
                              "0S7",
                              S::Complete, 7, 4},  // a count of 0 still takes one
                    ReplyCase{"\x1b"
                              "2S5x",
                              S::Complete, 5, 5},  // the number they begin with
                    ReplyCase{"\x1b"
                              "2Sab",
                              S::Complete, 0, 5},  // no number: 0
                    ReplyCase{"\x1b"
                              "8S12345678",
                              S::Complete, 12345678, 11},
                    ReplyCase{"\x1b"
                              "9S123456789",
                              S::Malformed, 0, 12},  // a ninth digit byte
                    ReplyCase{"\x1b"
                              "2X-1",
                              S::Malformed, 0, 3},
                    ReplyCase{"\x1b"
                              "3S30",
                              S::NeedMore, 0, 5}));

// A reply cut off in the middle must leave nothing behind for the next one.
TEST(AllowanceReply, ResetStartsAFreshReply) {
  AllowanceReply r;
  std::size_t consumed = 0;
  FeedAll(r,
          "\x1b"
          "3S3",
          consumed);
  // Four bytes in: ESC, '3', 'S' and the first of three number bytes.
  EXPECT_EQ(r.Position(), 4u);
  r.Reset();
  EXPECT_EQ(FeedAll(r,
                    "\x1b"
                    "1S9",
                    consumed),
            S::Complete);
  EXPECT_EQ(r.Allowance(), 9);
}

}  // namespace
}  // namespace vantrel
