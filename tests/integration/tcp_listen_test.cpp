// Scales that call in: listening on a loopback-reachable port and taking
// each accepted connection as a link.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "exports/handle.h"
#include "protocol/client.h"
#include "tables/plu.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

int OpenDescriptors() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port nobody listens on right now: the platform picks it, we let it go.
uint16_t FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

TEST(TcpListen, PortInUseGivesZeroAndLeavesNothingOpen) {
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(0);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof a;
  getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len);

  int before = OpenDescriptors();
  EXPECT_EQ(KQ_FindDeviceTCP(ntohs(a.sin_port)), 0);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(KQ_FindNextDeviceTCP(0, 0, 1024, 0), nullptr);
  EXPECT_EQ(KQ_EndFindDeviceTCP(), -1);
  close(holder);
}

// 65617 cut to 16 bits would be port 81; 0 would pick any port.
TEST(TcpListen, APortOutsideTheRangeIsRefused) {
  for (int port : {0, -1, 65536, 65617}) {
    EXPECT_EQ(KQ_FindDeviceTCP(port), 0) << port;
    EXPECT_EQ(KQ_EndFindDeviceTCP(), -1) << port;
  }
}

TEST(TcpListen, CallerBecomesAPlainLinkWithoutTargetName) {
  uint16_t port = FreePort();
  ASSERT_EQ(KQ_FindDeviceTCP(port), 1);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KQ_FindNextDeviceTCP(200, 0, 1024, 0), nullptr);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(190));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));

  int scale = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(connect(scale, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  KQ_Link *link = KQ_FindNextDeviceTCP(2000, 0, 1024, 0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(KQ_IsConnected(link), 1);
  char name[64] = "x";
  EXPECT_EQ(KQ_GetTargetName(link, name, 0xFFFFFFFFu), 0);

  // Plain mode, and nothing was asked of the scale on accepting it: the
  // first bytes it sees are the ones the host sends.
  ASSERT_TRUE(FromHandle(link)->SendLine("UPL\tEND\t\r\n"));
  char got[32] = {};
  pollfd p{scale, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  ssize_t n = recv(scale, got, sizeof got, 0);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "UPL\tEND\t\r\n");
  EXPECT_EQ(UploadsOf(PluTable(), *FromHandle(link)).Count(), 0u);

  close(scale);
  KQ_Close(link);

  // A link that cannot be set up is handed over all the same, not open.
  int second = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(second, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
  KQ_Link *unusable = KQ_FindNextDeviceTCP(2000, 0, 0, 0);
  ASSERT_NE(unusable, nullptr);
  EXPECT_EQ(KQ_IsConnected(unusable), 0);
  KQ_Close(unusable);
  close(second);

  EXPECT_EQ(KQ_EndFindDeviceTCP(), 0);
  EXPECT_EQ(KQ_EndFindDeviceTCP(), -1);
  EXPECT_EQ(KQ_FindNextDeviceTCP(0, 0, 1024, 0), nullptr);
}

}  // namespace
}  // namespace vantrel::test
