// The command-file interface against scales inside a private network
// namespace: the default scale address 192.168.1.101 is used as it stands.
#include <gtest/gtest.h>

#include <future>

#include "command_file_folder.h"
#include "netns.h"
#include "platform/socket.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// One scale at address:port, served as on a command-file send.
std::future<std::string> ServeOneScale(const std::string &address, uint16_t port) {
  platform::Socket listener =
      platform::Socket::ListenTcp({platform::ParseDottedAddress(address), port}, 4);
  EXPECT_TRUE(listener.Valid());
  return std::async(std::launch::async, [l = std::move(listener)]() mutable {
    PeerConnection scale(l.Accept(5000));
    return ServeAsScale(scale);
  });
}

const std::string kMilkLine = "PLU\t7\t700\tMilk\t1.5\t2\t3\t4\n";

// Item 7 as the default format makes it: Price 1.5, Unit 2, the shelf dates
// 3 and 4, Class 9, everything else zero or empty.
std::string MilkRecord() {
  std::string daGroups;
  for (int i = 0; i < 4; ++i) daGroups += "0\t0\t0,0\t0,0\t0,0\t";
  return "PLU\t7\t700\t\t2\t15,1\t0,0\t0,0\t0\t0\t0\t0\t0\t0\t9\tMilk\t" + std::string(7, '\t') +
         "0\t0\t0\t0\t3\t0\t0\t0\t0\t4\t0\t0\t0,0\t0,0\t" + daGroups + "0\t0\t0\t0\t0\t0\t";
}

TEST(CommandFileDevice, MilkGoesToTheDefaultScaleWithLfLines) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.101"});
  CommandFileFolder folder;
  folder.Write("VantrelT.txt", kMilkLine);
  auto wire = ServeOneScale("192.168.1.101", 33581);
  EXPECT_EQ(Vantrel_TxDevice(nullptr, nullptr), 0);
  EXPECT_EQ(wire.get(), "UPL\tINF\t\r\nUPL\tEND\t\r\n"
                        "DWL\tPLU\t\n" +
                            MilkRecord() +
                            "\nEND\tPLU\t\n"
                            // The scale confirms what it took, then the link ends with the
                            // same clock read.
                            "UPL\tTIM\t\r\nUPL\tEND\t\r\n"
                            "UPL\tTIM\t\r\nUPL\tEND\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
