// The device list window and Vantrel_TxList with real links, inside private
// network namespaces: named scales at their own addresses, a searched scale
// answering from 192.168.1.9, and the sends that follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "command_file_folder.h"
#include "links/device_list.h"
#include "netns.h"
#include "platform/socket.h"
#include "progress_events.h"
#include "recording_view.h"
#include "sim_process.h"
#include "tcp_peer.h"
#include "udp_responder.h"
#include "ui/device_search_dialog.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

std::future<std::string> ServeScaleAt(const std::string &address) {
  platform::Socket listener =
      platform::Socket::ListenTcp({platform::ParseDottedAddress(address), 33581}, 4);
  EXPECT_TRUE(listener.Valid()) << address;
  return std::async(std::launch::async, [l = std::move(listener)]() mutable {
    PeerConnection scale(l.Accept(10000));
    return ServeAsScale(scale);
  });
}

std::vector<std::string> RowCalls(const RecordingView &view) {
  std::vector<std::string> rows;
  for (const auto &c : view.calls) {
    if (c.starts_with("cell") || c == "finished" || c.starts_with("end")) rows.push_back(c);
  }
  return rows;
}

TEST(DeviceWindow, NamedScalesWithoutSearchCloseByThemselves) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.101", "192.168.1.102"});
  SimProcess sim({"--listen", "192.168.1.101:33581"});
  RecordingView view;
  {
    DeviceSearchDialog dialog(NetworkSearchSetup("@192.168.1.101@192.168.1.102", 0, 0));
    view.RunModal(dialog);
  }
  EXPECT_EQ(RowCalls(view),
            (std::vector<std::string>{
                "cell 0 0  ", "cell 0 2 Connecting...", "cell 0 0 192.168.1.101:33581",
                "cell 0 2 Connected", "cell 1 0  ", "cell 1 2 Connecting...",
                "cell 1 0 192.168.1.102:33581", "cell 1 2 Error", "cell 2 0  ",
                "cell 2 2 Device searching finish", "finished", "end 8"}));
  ASSERT_EQ(KQ_DeviceCount(), 2);
  EXPECT_TRUE(TheDeviceList().Entries()[0]->IsOpen());
  EXPECT_FALSE(TheDeviceList().Entries()[1]->IsOpen());
  KQ_FreeDevice();
}

// The shortest search lasts 3000 ms after the last answer, even when the
// settings ask for 1000.
TEST(DeviceWindow, SearchConnectsTheAnsweringScaleAndWaitsTheFloor) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.9"});
  SimProcess sim({"--listen", "192.168.1.9:0"});
  const std::string port = std::to_string(sim.Port());
  UdpResponder answers({{"192.168.1.9", {{"UDP\t" + port + "\tsim\t\r\n", 200}}}});
  RecordingView view;
  auto start = std::chrono::steady_clock::now();
  {
    DeviceSearchDialog dialog(NetworkSearchSetup("", 1000, 0));
    view.RunModal(dialog);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(200 + 3000 - 20));
  EXPECT_LT(elapsed, std::chrono::milliseconds(6000));
  EXPECT_EQ(RowCalls(view),
            (std::vector<std::string>{"cell 0 0  ", "cell 0 2 Searching...",
                                      "cell 0 0 192.168.1.9:" + port, "cell 0 2 Connected",
                                      "cell 1 0  ", "cell 1 2 Searching...",
                                      "cell 1 2 Device searching finish", "finished", "end 8"}));
  EXPECT_EQ(answers.Queries(), std::vector<std::string>(5, "UDP\t\r\n"));
  EXPECT_EQ(KQ_DeviceCount(), 1);
  KQ_FreeDevice();
}

// Only the two listed scales take part, each connected once by the window
// and labelled once by the progress window, then sent the text and ended.
// With a progress handler nothing waits for a user, whatever AutoClose says.
TEST(TxList, SendsToExactlyTheListedScales) {
  VANTREL_TEST_IN_PRIVATE_NETNS({"192.168.1.101", "192.168.1.102"});
  CommandFileFolder folder;
  folder.Settings("UDPSearch=0\nTCPList=@192.168.1.101@192.168.1.102\nAutoClose=-1\n");
  folder.Write("VantrelT.txt", "PLU\t7\t700\tMilk\nPLU\t8\t800\tTea\n");
  UdpResponder nobody({});
  auto first = ServeScaleAt("192.168.1.101");
  auto second = ServeScaleAt("192.168.1.102");
  ProgressEvents events;
  events.Install();
  EXPECT_EQ(Vantrel_TxList(nullptr, nullptr), 0);
  EXPECT_EQ(KQ_DeviceCount(), 0);
  std::string wire = first.get();
  EXPECT_EQ(second.get(), wire);
  const std::string handshake = "UPL\tINF\t\r\nUPL\tEND\t\r\n";
  ASSERT_TRUE(wire.starts_with(handshake + handshake + "DWL\tPLU\t\nPLU\t7\t700\t")) << wire;
  EXPECT_NE(wire.find("\nPLU\t8\t800\t"), std::string::npos);
  const std::string clockRead = "UPL\tTIM\t\r\nUPL\tEND\t\r\n";
  // The confirmation of the text, then the closing exchange.
  EXPECT_TRUE(wire.ends_with("\nEND\tPLU\t\n" + clockRead + clockRead)) << wire;
  EXPECT_TRUE(nobody.Queries().empty());
  EXPECT_EQ(events.all.front(), "caption Device searching... -1 -1");
  EXPECT_NE(std::find(events.all.begin(), events.all.end(), "caption Download file -1 -1"),
            events.all.end());
}

TEST(TxList, UnreadableFileStopsBeforeAnyWindow) {
  CommandFileFolder folder;
  // Should the check ever let a file through, no search leaves this host.
  folder.Settings("UDPSearch=0\n");
  ProgressEvents events;
  events.Install();
  EXPECT_EQ(Vantrel_TxList("@127.0.0.1:1", "missing.txt"), 2);
  // A folder opens here but holds no text.
  EXPECT_EQ(Vantrel_TxList("@127.0.0.1:1", "."), 2);
  EXPECT_TRUE(events.all.empty());
  EXPECT_EQ(KQ_DeviceCount(), 0);
}

}  // namespace
}  // namespace vantrel::test
