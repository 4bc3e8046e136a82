// The simulator as a process: many scales in one, discovery answers, its
// exits, and bad input that must not bring it down.
#include <gtest/gtest.h>

#include "vantrel/version.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim_process.h"
#include "sim_raw_client.h"

namespace vantrel::test {
namespace {

// These tests treat the simulator as a whole process: SimProcess starts it with options and
// reports its ports, and sockets or RawClient then talk to it from outside. They check that scales
// sharing a process keep separate tables, that discovery replies name each scale's port, and that
// faulty input on one connection leaves the others working. A start that fails is seen as a
// std::runtime_error from the SimProcess constructor, and a normal end as exit status 0.
TEST(SimProcessTest, CountRunsIndependentScalesOnTheirOwnPorts) {
  SimProcess sim({"--count", "3"});
  ASSERT_EQ(sim.Count(), 3u);
  EXPECT_NE(sim.Port(0), sim.Port(1));
  EXPECT_NE(sim.Port(1), sim.Port(2));
  EXPECT_EQ(sim.Address(2), "127.0.0.1:" + std::to_string(sim.Port(2)));
  RawClient first(sim.Port(0));
  first.Send("DWL\tBAR\t\r\nBAR\t1\tfirst\t\r\nEND\tBAR\t\r\n");
  EXPECT_EQ(first.Upload("BAR", "0"), "BAR\t1\tfirst\t\r\nEND\tBAR\t\r\n");
  RawClient second(sim.Port(1));
  EXPECT_EQ(second.Upload("BAR", "0"), "END\tBAR\t\r\n");
  RawClient third(sim.Port(2));
  EXPECT_EQ(third.Upload("INF"), "INA\tVANTREL-SIM\t" VANTREL_VERSION_STRING
                                 "\t0\t\r\nINF\tvantrel-sim\tSIM\t3\t\t\r\nEND\tINF\t\r\n");
}

TEST(SimProcessTest, ManyScalesServeConnectionsAtOnce) {
  SimProcess sim({"--count", "256"});
  ASSERT_EQ(sim.Count(), 256u);
  std::vector<std::unique_ptr<RawClient>> clients;
  // Steps of 15 from 0 to 255 give 18 connections and include both the first and the last scale.
  // Each request is sent before any answer is read, so the connections are all open together.
  for (std::size_t i = 0; i < sim.Count(); i += 15) {
    clients.push_back(std::make_unique<RawClient>(sim.Port(i)));
    clients.back()->Send("UPL\tRWS\t1\t\r\n");
  }
  for (auto &client : clients) EXPECT_EQ(client->ReadUntil("END\tRWS\t\r\n"), "END\tRWS\t\r\n");
}

// The responder answers this machine only unless told otherwise: a unicast
// query to a simulator on a shared network must not be answered by every
// scale it plays.
TEST(SimProcessTest, ADiscoveryQueryGetsOneReplyPerScaleFromTheDiscoveryPort) {
  // Port 0 lets the system pick a free discovery port, so parallel runs do not collide; the test
  // has to ask the process which one it got.
  SimProcess sim({"--count", "2", "--name", "Deli", "--udp", "--udp-port", "0"});
  ASSERT_NE(sim.UdpPort(), 0);
  EXPECT_EQ(sim.UdpAddress(), "127.0.0.1:" + std::to_string(sim.UdpPort()));
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(sim.UdpPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // HELLO goes out first, so a reply to it that differs from the discovery form would be read
  // first and fail the comparison below.
  for (std::string query : {"HELLO\r\n", "UDP\t\r\n"}) {
    sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  // The replies are expected in scale order, since each is compared with the port of scale i. The
  // poll limits each wait to 5 seconds, so a missing reply fails the test instead of hanging it.
  for (std::size_t i = 0; i < 2; ++i) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buffer[256];
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    ssize_t n =
        recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromSize);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              "UDP\t" + std::to_string(sim.Port(i)) + "\tDeli\t\r\n");
    // The sender is the shared discovery port; the scale's own TCP port appears only in the text
    // of the reply.
    EXPECT_EQ(ntohs(from.sin_port), sim.UdpPort());
  }
  close(fd);
}

// The host side of this test speaks IPv6 itself; RawClient knows IPv4 only.
TEST(SimProcessTest, IPv6LoopbackServesConnectionsAndDiscovery) {
  sockaddr_in6 probe{};
  probe.sin6_family = AF_INET6;
  probe.sin6_addr = in6addr_loopback;
  int probeFd = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Binding to ::1 with port 0 succeeds only where the IPv6 loopback is usable, which creating the
  // socket alone would not prove.
  bool haveIpv6 =
      probeFd >= 0 && bind(probeFd, reinterpret_cast<sockaddr *>(&probe), sizeof probe) == 0;
  if (probeFd >= 0) close(probeFd);
  // GTEST_SKIP returns from the test, so nothing below runs on a machine without IPv6.
  if (!haveIpv6) GTEST_SKIP() << "no ::1 here";

  SimProcess sim(
      {"--listen", "[::1]:0", "--name", "Deli", "--udp", "--udp-bind", "::1", "--udp-port", "0"});
  ASSERT_EQ(sim.Address(), "[::1]:" + std::to_string(sim.Port()));
  ASSERT_NE(sim.UdpPort(), 0);

  // Sends one request over TCP or UDP and collects the answer until it ends with the given text.
  // Failure to open or connect gives an empty string, which then fails the caller's comparison.
  auto exchange = [](int type, uint16_t port, std::string_view request, std::string_view until) {
    int fd = socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = in6addr_loopback;
    to.sin6_port = htons(port);
    std::string got;
    if (fd < 0) return got;
    if (type == SOCK_STREAM && connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
      close(fd);
      return got;
    }
    // One call serves both kinds of socket: UDP needs the address, while a connected TCP socket
    // already has its peer. MSG_NOSIGNAL keeps a closed peer from killing the test with SIGPIPE.
    sendto(fd, request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&to),
           sizeof to);
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    // A TCP answer may arrive in pieces, so reading goes on until the end text is there, 5 seconds
    // pass without data, or the peer closes.
    while (!got.ends_with(until) && poll(&p, 1, 5000) == 1) {
      ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return got;
  };
  EXPECT_EQ(exchange(SOCK_STREAM, sim.Port(), "UPL\tBAR\t0\t\r\n", "END\tBAR\t\r\n"),
            "END\tBAR\t\r\n");
  EXPECT_EQ(exchange(SOCK_DGRAM, sim.UdpPort(), "UDP\t\r\n", "\r\n"),
            "UDP\t" + std::to_string(sim.Port()) + "\tDeli\t\r\n");
}

TEST(SimProcessTest, APortInUseIsRefused) {
  SimProcess sim;
  // The first simulator is still running and holds this address, so the second cannot bind it.
  EXPECT_THROW(SimProcess({"--listen", sim.Address()}), std::runtime_error);
}

TEST(SimProcessTest, AnOverlongLineClosesOnlyThatConnection) {
  SimProcess sim;
  RawClient other(sim.Port());
  RawClient client(sim.Port());
  // This is 1,048,592 bytes, 16 more than 1 MiB, with no line end among them. The other connection
  // was opened beforehand and must outlive the closing of this one.
  client.Send(std::string((1u << 20) + 16, 'A'));
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_EQ(other.Upload("BAR", "0"), "END\tBAR\t\r\n");
}

TEST(SimProcessTest, AConnectionEndingInsideADownloadStoresNothingOfIt) {
  SimProcess sim;
  {
    // Leaving the scope closes the connection before any END line was sent, so the record read so
    // far must not reach the table.
    RawClient client(sim.Port());
    client.Send("DWL\tBAR\t\r\nBAR\t1\t\r\n");
  }
  RawClient client(sim.Port());
  EXPECT_EQ(client.Upload("BAR", "0"), "END\tBAR\t\r\n");
}

TEST(SimProcessTest, SigintAndSigtermEndItWithZero) {
  for (int sig : {SIGINT, SIGTERM}) {
    SimProcess sim;
    // An open connection with nothing going on must not hold up the exit.
    RawClient idle(sim.Port());
    ASSERT_EQ(kill(sim.Pid(), sig), 0);
    EXPECT_EQ(sim.Stop(), 0) << "signal " << sig;
  }
}

TEST(SimProcessTest, HelpExplainsEveryOption) {
  std::FILE *help = popen(VANTREL_SIM_PATH " --help", "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, help)) text.append(buffer, n);
  // pclose gives the wait status, so 0 means that the process exited normally with code 0.
  EXPECT_EQ(pclose(help), 0);
  for (const char *option :
       {"--listen",      "--count",        "--name",        "--udp ",          "--udp-port",
        "--udp-bind",    "--connect-type", "--allowance",   "--line-end",      "--close-after",
        "--stall-after", "--delay-ms",     "--split",       "--garbage",       "--no-end",
        "--endless",     "--empty-lines",  "--foreign-end", "--corrupt-field", "--fault-conn",
        "--state",       "--log",          "--dump",        "--help"}) {
    // A line break and two blanks must come before the name, so an option merely mentioned in
    // another's text does not count as explained.
    EXPECT_NE(text.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  EXPECT_NE(text.find("private network namespaces only"), std::string::npos);
}

TEST(SimProcessTest, BadOptionsAreRefused) {
  // Each option is tried alone, so a refusal can have no other cause. The allowance of -2 lies
  // just below -1, which is accepted, and the last three differ in which part of TABLE:FIELD is
  // unusable.
  for (std::string bad :
       {"--count=0", "--allowance=-2", "--line-end=cr", "--bogus", "--listen=nohost",
        "--corrupt-field=PLU:Prise", "--corrupt-field=ZZZ:Name", "--corrupt-field=PLU"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SimProcess({bad}), std::runtime_error);
  }
}

}  // namespace
}  // namespace vantrel::test
