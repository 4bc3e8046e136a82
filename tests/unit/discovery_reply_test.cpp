#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "links/discovery_list.h"
#include "links/discovery_reply.h"
#include "links/discovery_search.h"
#include "platform/clock.h"
#include "vantrel/vantrel.h"

namespace vantrel {
namespace {

struct ReplyCase {
  uint16_t fromPort;
  std::string datagram;
  // Empty when the reply is to be ignored.
  std::optional<std::string> entry;
};

TEST(DiscoveryReply, EntryRules) {
  const std::string crlf = "\r\n";
  // The address in an entry is the sender's, and only the port is read from the text. The reply
  // must come from port 33583 and its first token must be exactly UDP, or there is no entry. A
  // port that is missing, unreadable or outside 0 to 65535 falls back to 33581, so 70000 gives
  // 33581 while 65535 and 0 are kept. The case with a leading NUL passes its length, since a plain
  // literal would end there and be empty.
  const std::vector<ReplyCase> cases = {
      {33583, "UDP\t33581\tScale\t\r\n", "10.0.0.5:33581"},
      {33583, "UDP\t33590\r\n", "10.0.0.5:33590"},
      {33583, "UDP 4001 name trailing words", "10.0.0.5:4001"},
      {33583, "UDP\r\n", "10.0.0.5:33581"},
      {33583, "UDP", "10.0.0.5:33581"},
      {33583, "UDP\t70000\t", "10.0.0.5:33581"},
      {33583, "UDP\t65535\t", "10.0.0.5:65535"},
      {33583, "UDP\t0\t", "10.0.0.5:0"},
      {33583, "UDP\t-1\t", "10.0.0.5:33581"},
      {33583, "UDP\tabc\t", "10.0.0.5:33581"},
      {33583, "UDP\t99999999999\t", "10.0.0.5:33581"},
      {33583, "UDP\t0042\t", "10.0.0.5:42"},
      // CR LF pairs go wherever they are, even inside a token.
      {33583, "U\r\nDP\t12\r\n", "10.0.0.5:12"},
      {33583, "\r\nUDP\t12", "10.0.0.5:12"},
      {33583, "udp\t33581\t", std::nullopt},
      {33583, "UDPX\t33581\t", std::nullopt},
      {33583, "XUDP\t33581\t", std::nullopt},
      {33583, "", std::nullopt},
      {33583, crlf, std::nullopt},
      {33583, crlf + crlf, std::nullopt},
      {33583, "\t", std::nullopt},
      {33583, std::string("\0UDP\t1", 6), std::nullopt},
      {33584, "UDP\t33581\t", std::nullopt},
      {0, "UDP\t33581\t", std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(DiscoveryEntry("10.0.0.5", c.fromPort, 33583, c.datagram), c.entry)
        << "datagram \"" << c.datagram << "\" from port " << c.fromPort;
  }
}

TEST(DiscoveryReply, RemovesOnlyPairs) {
  EXPECT_EQ(RemoveCrLfPairs("a\r\nb\r\rc\n\rd\r\n"), "ab\r\rc\n\rd");
  // Removal is a single pass: taking out the middle pair brings the outer CR and LF together, and
  // that new pair stays.
  EXPECT_EQ(RemoveCrLfPairs("\r\r\n\n"), "\r\n");
}

std::vector<std::string> Walk(DiscoveryList &list) {
  // Reads from where the cursor stands, so callers rewind first to get the whole list.
  std::vector<std::string> out;
  while (const std::string *t = list.Next()) out.push_back(*t);
  return out;
}

TEST(DiscoveryList, ByteWiseOrderUniqueAndCursor) {
  DiscoveryList list;
  EXPECT_EQ(list.Next(), nullptr);
  for (const char *t : {"192.168.1.9:33581", "192.168.1.10:33581", "192.168.1.9:33581",
                        "192.168.1.1:33581", "192.168.1.1:3358"}) {
    list.Insert(t);
  }
  // Rewind returns the number of entries: five inserts with one duplicate leave four.
  EXPECT_EQ(list.Rewind(), 4u);
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"192.168.1.10:33581", "192.168.1.1:3358",
                                                  "192.168.1.1:33581", "192.168.1.9:33581"}));
  EXPECT_EQ(list.Next(), nullptr);
  list.Rewind();
  EXPECT_EQ(*list.Next(), "192.168.1.10:33581");
  list.Clear();
  EXPECT_EQ(list.Next(), nullptr);
}

TEST(DiscoveryList, HighBytesSortAfterAscii) {
  DiscoveryList list;
  list.Insert("\xC3x");
  list.Insert("zz");
  list.Rewind();
  // The byte C3 must compare as unsigned. As a signed char it would be negative and sort before z.
  EXPECT_EQ(*list.Next(), "zz");
}

// The collection loop with a scripted source: it ends at the first failed
// receive and never runs past its datagram bound.
TEST(DiscoveryCollect, EndsAtFailedReceiveAndAtTheBound) {
  std::deque<platform::Datagram> script = {
      {"10.0.0.2", 33583, "UDP\t1\t"},
      {"10.0.0.3", 40000, "UDP\t2\t"},
      {"10.0.0.4", 33583, "UDP\t3\t"},
  };
  std::vector<std::string> entries;
  CollectDiscoveryReplies(
      33583, 1000,
      [&](platform::Datagram &d, int32_t) {
        if (script.empty()) return false;
        d = script.front();
        script.pop_front();
        return true;
      },
      [&](const std::string &e) { entries.push_back(e); });
  EXPECT_EQ(entries, (std::vector<std::string>{"10.0.0.2:1", "10.0.0.4:3"}));

  std::size_t receives = 0;
  CollectDiscoveryReplies(
      33583, 1000,
      [&](platform::Datagram &d, int32_t) {
        ++receives;
        d = {"10.0.0.2", 33583, "UDP\t1\t"};
        return true;
      },
      [](const std::string &) {});
  EXPECT_EQ(receives, kMaxDiscoveryDatagrams);
}

// A host that answers just within each wait keeps the collection going
// only for twenty waits in all: the last wait is cut to what is left.
TEST(DiscoveryCollect, RepliesWithinEachWaitEndAfterTwentyWaits) {
  constexpr int32_t kWait = 10;
  std::vector<int32_t> waits;
  const int64_t start = platform::MonotonicMs();
  CollectDiscoveryReplies(
      33583, kWait,
      [&](platform::Datagram &d, int32_t wait) {
        waits.push_back(wait);
        platform::SleepMs(wait);
        d = {"10.0.0.2", 33583, "UDP\t1\t"};
        return true;
      },
      [](const std::string &) {});
  const int64_t took = platform::MonotonicMs() - start;
  EXPECT_GE(took, 20 * kWait);
  EXPECT_LT(took, 20 * kWait + 150);
  ASSERT_FALSE(waits.empty());
  EXPECT_LE(*std::max_element(waits.begin(), waits.end()), kWait);
  const struct {
    int32_t wait;
    int64_t bound;
  } bounds[] = {{500, 10000}, {3000, 60000}, {0, 60000}, {100000, 100000}, {1, 20}};
  for (const auto &b : bounds) EXPECT_EQ(DiscoverySearchBoundMs(b.wait), b.bound) << b.wait;
}

TEST(DiscoveryCollect, NonPositiveTimeOutIsBounded) {
  EXPECT_EQ(EffectiveDiscoveryWaitMs(0), kDefaultDiscoveryWaitMs);
  EXPECT_EQ(EffectiveDiscoveryWaitMs(-5), kDefaultDiscoveryWaitMs);
  // Only zero and negative times are replaced; a wait of 1 ms is kept, with no minimum applied.
  EXPECT_EQ(EffectiveDiscoveryWaitMs(1), 1);
}

TEST(DiscoveryExports, WalkBeforeAnySearchIsEmpty) {
  char buffer[32] = "untouched";
  EXPECT_EQ(KQ_FindFirstDeviceUDP(), 0);
  EXPECT_EQ(KQ_FindNextDeviceUDP(buffer, 0xFFFFFFFFu), 0);
  // With nothing to return, the call must leave the caller's buffer as it was, without even a
  // terminator written.
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(KQ_FindNextDeviceUDP(nullptr, 4), 0);
}

}  // namespace
}  // namespace vantrel
