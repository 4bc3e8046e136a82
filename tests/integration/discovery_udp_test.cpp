// UDP discovery against stand-in scales, each test inside its own private
// network namespace so that the broadcasts never leave it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>

#include "netns.h"
#include "sim_process.h"
#include "udp_responder.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kQueryPort = 33583;
constexpr int kWaitMs = 300;

std::vector<std::string> WalkFound() {
  std::vector<std::string> out;
  char buffer[64];
  while (KQ_FindNextDeviceUDP(buffer, 0xFFFFFFFFu)) out.emplace_back(buffer);
  return out;
}

StandInScale Scale(std::string address, std::vector<std::string> replies, int gapMs = 20) {
  StandInScale s{std::move(address), {}};
  for (auto &r : replies) s.replies.push_back({std::move(r), gapMs});
  return s;
}

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

TEST(DiscoveryUdp, ListsScalesByteWiseAndSendsTheExactQueryFiveTimes) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9", "192.168.1.10"});
  UdpResponder scales({Scale("192.168.1.9", {"UDP\t33581\tScale9\t\r\n"}),
                       Scale("192.168.1.10", {"UDP\t33581\tScale10\t\r\n"})});
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 2);
  EXPECT_EQ(WalkFound(), (std::vector<std::string>{"192.168.1.10:33581", "192.168.1.9:33581"}));
  EXPECT_EQ(scales.Queries(), std::vector<std::string>(5, "UDP\t\r\n"));

  char buffer[8];
  EXPECT_EQ(KQ_FindFirstDeviceUDP(), 2);
  EXPECT_EQ(KQ_FindNextDeviceUDP(buffer, 5), 1);
  EXPECT_STREQ(buffer, "192.1");
}

// Many scales answer at once, while the queries are still going out: none
// of the answers may be lost in the socket's receive buffer.
TEST(DiscoveryUdp, ABurstOfAnswersIsListedWhole) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  std::vector<std::string> replies;
  std::vector<std::string> want;
  for (int port = 4000; port < 4030; ++port) {
    replies.push_back("UDP\t" + std::to_string(port) + "\tScale\t\r\n");
    want.push_back("192.168.1.9:" + std::to_string(port));
  }
  UdpResponder scales({Scale("192.168.1.9", replies, 0)});
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 30);
  EXPECT_EQ(WalkFound(), want);
}

TEST(DiscoveryUdp, ScaleAnsweringEveryQueryIsListedOnce) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  StandInScale chatty = Scale("192.168.1.9", {"UDP\t33581\t\r\n"}, 0);
  chatty.answerEveryQuery = true;
  UdpResponder scales({chatty});
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 1);
  EXPECT_EQ(WalkFound(), std::vector<std::string>{"192.168.1.9:33581"});
}

TEST(DiscoveryUdp, IgnoresMalformedRepliesAndDefaultsThePort) {
  VANTREL_TEST_IN_PRIVATE_NETNS(
      {"192.168.1.9", "192.168.1.10", "192.168.1.11", "192.168.1.12", "192.168.1.13"});
  StandInScale wrongPort = Scale("192.168.1.13", {"UDP\t1\t"});
  wrongPort.fromPort = 40000;
  UdpResponder scales({
      Scale("192.168.1.9", {"udp\t2\t", "UDPX\t3\t", "", "\r\n"}),
      Scale("192.168.1.10", {"UDP\r\n"}),
      Scale("192.168.1.11", {"UDP\t70000\t"}),
      Scale("192.168.1.12", {"UDP\tport\t", "UDP 4001 name\r\n"}),
      wrongPort,
  });
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 4);
  EXPECT_EQ(WalkFound(), (std::vector<std::string>{"192.168.1.10:33581", "192.168.1.11:33581",
                                                   "192.168.1.12:33581", "192.168.1.12:4001"}));
}

TEST(DiscoveryUdp, NoAnswerGivesZeroAfterOneWait) {
  VANTREL_TEST_IN_PRIVATE_NETNS({});
  UdpResponder silent({});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 0);
  int64_t elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, kWaitMs - 10);
  EXPECT_LT(elapsed, 2 * kWaitMs);
  char buffer[32];
  EXPECT_EQ(KQ_FindNextDeviceUDP(buffer, 0xFFFFFFFFu), 0);
  EXPECT_EQ(silent.Queries().size(), 5u);
}

// Listening on the query port, the search hears its own five broadcasts;
// they are no scale, while a scale's reply still counts.
TEST(DiscoveryUdp, ASearchOnItsOwnQueryPortDoesNotListItself) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  constexpr int kPort = 40123;
  EXPECT_EQ(KQ_FindDeviceUDP(kPort, kPort, kWaitMs), 0);
  char buffer[32];
  EXPECT_EQ(KQ_FindNextDeviceUDP(buffer, 0xFFFFFFFFu), 0);
}

// Every datagram starts a new wait, so replies spaced closer than the wait
// are all collected and the search outlasts the last one by the wait.
TEST(DiscoveryUdp, EachDatagramRestartsTheWait) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9", "192.168.1.10"});
  UdpResponder scales({Scale("192.168.1.9", {"UDP\t1\t", "junk", "UDP\t2\t"}, 200),
                       Scale("192.168.1.10", {"UDP\t3\t"}, 200)});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 3);
  EXPECT_GE(ElapsedMs(start), 4 * 200 + kWaitMs - 10);
}

// A reply longer than the 128-byte buffer ends the collection; one of
// exactly 128 bytes does not.
// A replier that answers just within every wait would keep the search
// alive reply after reply; it ends after twenty waits in all.
TEST(DiscoveryUdp, RepliesWithinEveryWaitEndTheSearchAfterTwentyWaits) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  constexpr int kWait = 50;
  // Replies for longer than twenty waits, so that a search without the
  // bound outlasts the check below.
  std::vector<std::string> replies(70, "UDP\t33581\t");
  UdpResponder scales({Scale("192.168.1.9", replies, kWait / 2)});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWait), 1);
  int64_t elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 20 * kWait - 10);
  EXPECT_LT(elapsed, 20 * kWait + 500);
}

TEST(DiscoveryUdp, OverLongDatagramEndsTheCollection) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  std::string exact = "UDP\t5\t" + std::string(122, 'n');
  std::string tooLong = "UDP\t6\t" + std::string(123, 'n');
  UdpResponder scales({Scale("192.168.1.9", {exact, tooLong, "UDP\t7\t"})});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, 5000), 1);
  EXPECT_LT(ElapsedMs(start), 3000);
  EXPECT_EQ(WalkFound(), std::vector<std::string>{"192.168.1.9:5"});
}

// A search whose socket cannot be set up sends nothing and leaves the
// previous results and the cursor where they were.
TEST(DiscoveryUdp, FailedSetUpKeepsThePreviousList) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  UdpResponder scales({Scale("192.168.1.9", {"UDP\t33581\t"})});
  ASSERT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 1);

  int holder = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(33700);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 33700, kWaitMs), 0);
  EXPECT_EQ(KQ_GetLastError(), EADDRINUSE);
  close(holder);
  EXPECT_EQ(scales.Queries().size(), 5u);
  EXPECT_EQ(WalkFound(), std::vector<std::string>{"192.168.1.9:33581"});
}

// The simulator answers every query with one reply per scale; both scales
// sit behind one discovery socket, so they share the sender address and
// differ in their port.
TEST(DiscoveryUdp, SimulatorScalesAreListedOnceEach) {
  VANTREL_TEST_IN_PRIVATE_NETNS({});
  SimProcess sim({"--count", "2", "--udp", "--udp-bind", "0.0.0.0"});
  ASSERT_EQ(sim.UdpPort(), kQueryPort);
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 2);
  std::vector<std::string> want = {sim.Address(0), sim.Address(1)};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(WalkFound(), want);
}

// Two simulators in one namespace, each on its own address: both hear the
// broadcast on the shared discovery port and answer from their address.
TEST(DiscoveryUdp, SimulatorsAtTwoAddressesComeBackInByteOrder) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9", "192.168.1.10"});
  SimProcess nine({"--listen", "192.168.1.9:33581", "--udp", "--udp-bind", "0.0.0.0",
                   "--udp-answer-from", "192.168.1.9"});
  SimProcess ten({"--listen", "192.168.1.10:33581", "--udp", "--udp-bind", "0.0.0.0",
                  "--udp-answer-from", "192.168.1.10"});
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, kWaitMs), 2);
  EXPECT_EQ(WalkFound(), (std::vector<std::string>{"192.168.1.10:33581", "192.168.1.9:33581"}));
}

// A time-out of 0 would mean "no limit" to the socket; the search waits
// the bounded default instead.
TEST(DiscoveryUdp, ZeroTimeOutStillEnds) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  UdpResponder scales({Scale("192.168.1.9", {"UDP\t33581\t"})});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindDeviceUDP(kQueryPort, 0, 0), 1);
  int64_t elapsed = ElapsedMs(start);
  EXPECT_GE(elapsed, 3000 - 10);
  EXPECT_LT(elapsed, 4500);
}

}  // namespace
}  // namespace vantrel::test
