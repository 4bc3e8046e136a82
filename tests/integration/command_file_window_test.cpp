// KQ_SetSF_Window on loopback scales: the text in 1024-byte pieces with the
// bytes-sent progress, and an emptied text counting as sent on every row.
#include <gtest/gtest.h>

#include "command_file_folder.h"
#include "progress_events.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

// Leaves the link in the shared device list that KQ_SetSF_Window works through, so each test must
// empty it with KQ_FreeDevice. The checks are EXPECT because gtest's ASSERT macros need a void
// function.
KQ_Link *ConnectAndList(const TcpPeer &peer) {
  KQ_Link *link = KQ_Connect(peer.Address().c_str(), 3000, 3000, 0, 1024, 0);
  EXPECT_NE(link, nullptr);
  EXPECT_EQ(KQ_AddDevice(link), 1);
  return link;
}

TEST(CommandFileWindow, EmptiedTextSucceedsOnEveryRowWithoutSending) {
  CommandFileFolder folder;
  std::string wires[2];
  TcpPeer a([&](PeerConnection &c) { wires[0] = ServeAsScale(c); });
  TcpPeer b([&](PeerConnection &c) { wires[1] = ServeAsScale(c); });
  ConnectAndList(a);
  ConnectAndList(b);
  // The converted text outlives the call that made it; clearing it keeps an earlier conversion
  // from being sent here.
  StringFormat_Clear();
  ProgressEvents events;
  events.Install();
  EXPECT_EQ(KQ_SetSF_Window(nullptr, 1), 1);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(events.Column(row, 2), std::vector<std::string>{"Done"}) << row;
  }
  EXPECT_EQ(events.all.front(), "caption Download file -1 -1");
  KQ_FreeDevice();
  // Join comes before the wires are read, since the peer callbacks fill them.
  a.Join();
  b.Join();
  for (const auto &wire : wires) EXPECT_EQ(wire.find("DWL"), std::string::npos) << wire;
  // With the list now empty the same call gives 0.
  EXPECT_EQ(KQ_SetSF_Window(nullptr, 1), 0);
}

TEST(CommandFileWindow, SendsTheLastConversionInPieces) {
  CommandFileFolder folder;
  folder.Settings("TxFormat=FILE_PLU#S#@Number#S#@Name\n");
  std::string items;
  for (int i = 1; i <= 8; ++i) items += std::to_string(i) + "\tItem\n";
  folder.Write("RW.txt", items);
  ASSERT_EQ(StringFormat_Test(nullptr, nullptr), 1);
  std::string rws = folder.Read("RW.RWS");
  std::string text;
  // The file has CR LF line ends but the scale gets bare LF, so dropping each CR rebuilds the sent
  // text.
  for (char c : rws) {
    if (c != '\r') text += c;
  }
  // These bounds guarantee two pieces, 1024 bytes and a shorter rest, which the expected progress
  // relies on.
  ASSERT_GT(text.size(), 1024u);
  ASSERT_LT(text.size(), 2048u);
  std::string wire;
  TcpPeer scale([&](PeerConnection &c) { wire = ServeAsScale(c); });
  ConnectAndList(scale);
  ProgressEvents events;
  events.Install();
  EXPECT_EQ(KQ_SetSF_Window(nullptr, 1), 1);
  const std::string total = std::to_string(text.size());
  // Whole-number division: 1600 bytes would give 102400 / 1600 = 64.
  const std::string percent = std::to_string(1024 * 100 / text.size());
  EXPECT_EQ(events.Column(0, 2),
            (std::vector<std::string>{"1024 / " + total + " (" + percent + "%)",
                                      total + " / " + total + " (100%)",
                                      total + " / " + total + " (100%), Done"}));
  KQ_FreeDevice();
  scale.Join();
  // The pieces must join up with no bytes added between them or around the text.
  EXPECT_NE(wire.find("UPL\tEND\t\r\n" + text + "UPL\tTIM\t\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::test
