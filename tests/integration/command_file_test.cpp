// The command-file exports on loopback scales and on files: settings from
// the file beside the library, results, and the exact text produced.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command_file_folder.h"
#include "tcp_peer.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

std::string CrLf(const std::string &lfText) {
  std::string out;
  for (char c : lfText) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A PLU record line that sets only Number (and keeps Class 9).
std::string NumberOnly(int number) {
  std::string daGroups;
  for (int i = 0; i < 4; ++i) daGroups += "0\t0\t0,0\t0,0\t0,0\t";
  return "PLU\t" + std::to_string(number) + "\t0\t\t0\t0,0\t0,0\t0,0\t0\t0\t0\t0\t0\t0\t9\t" +
         std::string(8, '\t') + "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0,0\t0,0\t" + daGroups +
         "0\t0\t0\t0\t0\t0\t";
}

TEST(CommandFile, TestConversionKeepsNumbersInRangeWithCrLfOnDisk) {
  CommandFileFolder folder;
  folder.Settings("TxFormat=FILE_PLU#S#DPLU#S#@Number\r\n");
  folder.Write("RW.txt",
               "PLU\t0\nPLU\tabc\nPLU\t9999999\nXYZ\t5\n\nPLU\t9999998\r\n# comment\nPLU\t1");
  EXPECT_EQ(StringFormat_Test(nullptr, nullptr), 1);
  EXPECT_EQ(folder.Read("RW.RWS"),
            CrLf("DWL\tPLU\t\n" + NumberOnly(9999998) + "\n" + NumberOnly(1) + "\nEND\tPLU\t\n"));
}

TEST(CommandFile, BlockEndsAtTheNextUnderscoreItem) {
  CommandFileFolder folder;
  folder.Settings("TxFormat=FILE_PLU#S#DPLU#S#@Number#_XYZ#@Name\n");
  folder.Write("RW.txt", "PLU\t7\tMilk\n");
  StringFormat_Test(nullptr, nullptr);
  EXPECT_EQ(folder.Read("RW.RWS"), CrLf("DWL\tPLU\t\n" + NumberOnly(7) + "\nEND\tPLU\t\n"));
}

TEST(CommandFile, TestConversionWithoutInputGivesTheFrameOnly) {
  CommandFileFolder folder;
  EXPECT_EQ(StringFormat_Test(nullptr, nullptr), 1);
  EXPECT_EQ(folder.Read("RW.RWS"), "DWL\tPLU\t\r\nEND\tPLU\t\r\n");
}

// An output that cannot take the bytes is not reported as written, even
// when the failure only shows as the file is closed.
TEST(CommandFile, TestConversionReportsAFailedWrite) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CommandFileFolder folder;
  folder.Write("RW.txt", "PLU\t7\n");
  std::filesystem::create_symlink("/dev/full", folder.Path("RW.RWS"));
  EXPECT_EQ(StringFormat_Test(nullptr, nullptr), 0);
}

TEST(CommandFile, DeviceSendUsesTheSettingsAndSendsOnePiece) {
  CommandFileFolder folder;
  std::string wire;
  TcpPeer scale([&](PeerConnection &c) { wire = ServeAsScale(c); });
  folder.Settings("TCPDevice=" + scale.Address() + "\nTxFile=items.txt\n");
  folder.Write("items.txt", "PLU\t3\t0\tEgg\n");
  ASSERT_EQ(Vantrel_TxDevice(nullptr, nullptr), 0);
  scale.Join();
  EXPECT_NE(wire.find("UPL\tEND\t\r\nDWL\tPLU\t\nPLU\t3\t0\t\t0\t"), std::string::npos) << wire;
  EXPECT_NE(wire.find("\nEND\tPLU\t\nUPL\tTIM\t\r\n"), std::string::npos) << wire;
}

// A format that does not begin with FILE converts to nothing, and that
// nothing is still sent.
TEST(CommandFile, FormatWithoutFileSendsAnEmptyText) {
  CommandFileFolder folder;
  std::string wire;
  TcpPeer scale([&](PeerConnection &c) { wire = ServeAsScale(c); });
  folder.Settings("TxFormat=_PLU#S#DPLU#S#@Number\n");
  folder.Write("items.txt", "PLU\t3\n");
  ASSERT_EQ(Vantrel_TxDevice(scale.Address().c_str(), "items.txt"), 0);
  scale.Join();
  EXPECT_EQ(wire, "UPL\tINF\t\r\nUPL\tEND\t\r\nUPL\tTIM\t\r\nUPL\tEND\t\r\n");
}

TEST(CommandFile, DeviceResults) {
  CommandFileFolder folder;
  uint16_t closed = ClosedLoopbackPort();
  std::string nobody = "127.0.0.1:" + std::to_string(closed);
  // The file is checked before anything is connected.
  EXPECT_EQ(Vantrel_TxDevice(nobody.c_str(), "missing.txt"), 2);
  EXPECT_EQ(Vantrel_TxDevice(nobody.c_str(), nullptr), 2);
  // A folder opens on this platform but is no text file.
  EXPECT_EQ(Vantrel_TxDevice(nobody.c_str(), "."), 2);
  folder.Write("items.txt", "PLU\t3\n");
  EXPECT_EQ(Vantrel_TxDevice(nobody.c_str(), "items.txt"), 1);
  // An empty address is used as it is: no scale there.
  EXPECT_EQ(Vantrel_TxDevice("", "items.txt"), 1);
}

}  // namespace
}  // namespace vantrel::test
