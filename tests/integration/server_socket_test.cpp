// The serving side's socket settings that a connection takes from its
// listener.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>

#include "platform/server_socket.h"
#include "sim_raw_client.h"

namespace vantrel::platform {
namespace {

std::string CongestionControl(const Socket &socket) {
  char name[32] = {};
  socklen_t size = sizeof name - 1;
  if (getsockopt(static_cast<int>(socket.Handle()), IPPROTO_TCP, TCP_CONGESTION, name, &size) != 0)
    return {};
  return std::string(name, strnlen(name, size));
}

// Set on the listener before it listens, so that no accepted connection
// ever starts with the system's default.
TEST(ServerSocket, ConnectionsTakeTheCongestionControlOfTheirListener) {
  std::string error;
  Socket listener = BindNumeric("127.0.0.1", 0, SocketType::Stream, error);
  ASSERT_TRUE(listener.Valid()) << error;
  const std::string before = CongestionControl(listener);
  const char *unknown[] = {"no-such-stack"};
  EXPECT_FALSE(SetCongestionControl(listener, unknown));
  EXPECT_EQ(CongestionControl(listener), before);
  const char *names[] = {"no-such-stack", "reno", "cubic"};
  ASSERT_TRUE(SetCongestionControl(listener, names));
  EXPECT_EQ(CongestionControl(listener), "reno");
  ASSERT_TRUE(StartListening(listener, error)) << error;

  test::RawClient client(LocalPort(listener));
  ASSERT_TRUE(client.Connected());
  pollfd p{static_cast<int>(listener.Handle()), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  bool outOfDescriptors = false;
  Socket accepted = AcceptPending(listener, outOfDescriptors);
  ASSERT_TRUE(accepted.Valid());
  EXPECT_EQ(CongestionControl(accepted), "reno");
}

}  // namespace
}  // namespace vantrel::platform
