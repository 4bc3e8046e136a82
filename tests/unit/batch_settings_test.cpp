#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "batch/command_file_format.h"
#include "batch/settings_file.h"

namespace vantrel {
namespace {

TEST(BatchSettings, DefaultsAreTheDocumentedOnes) {
  BatchSettings s = ReadBatchSettings("/nonexistent/vantrel-test.ini");
  EXPECT_EQ(s.txFile, "VantrelT.txt");
  EXPECT_EQ(s.txFormat,
            "FILE_PLU#S#DPLU#S#@Number#S#@ItemCode#S#@Name#S#f0.2#@Price#S#@Unit#S#f1#@PS_"
            "ShelfDate#S#f1#@PC_ShelfDate");
  EXPECT_EQ(s.tcpDevice, "192.168.1.101:33581");
  EXPECT_EQ(s.tcpList, "@192.168.1.101");
  EXPECT_EQ(s.udpSearch, 5000);
  EXPECT_EQ(s.autoClose, 0);
  EXPECT_EQ(ReadBatchSettings("").txFile, "VantrelT.txt");
}

struct SettingsCase {
  std::string text;
  std::string txFile;
  int32_t udpSearch;
};

TEST(BatchSettings, LineRules) {
  const std::vector<SettingsCase> cases = {
      {"TxFile=a.txt\n", "a.txt", 5000},
      {"TxFile=a.txt\r\n", "a.txt", 5000},
      {"TxFile=a.txt", "a.txt", 5000},
      // Only two line-end bytes go; a third stays in the value.
      {"TxFile=a.txt\r\r\n", "a.txt\r", 5000},
      {"TxFile=a.txt\n\n", "a.txt", 5000},
      // The value is taken unchanged after the first "=".
      {"TxFile= a = b \n", " a = b ", 5000},
      {"TxFile=\n", "", 5000},
      // Keys match at the first byte, with case, "=" included.
      {"txfile=a.txt\n", "VantrelT.txt", 5000},
      {" TxFile=a.txt\n", "VantrelT.txt", 5000},
      {"TxFile =a.txt\n", "VantrelT.txt", 5000},
      {"TxFiles=a.txt\n", "VantrelT.txt", 5000},
      {"TxFile\n", "VantrelT.txt", 5000},
      // Later lines win.
      {"TxFile=a\nTxFile=b\n", "b", 5000},
      {"UDPSearch=1000\nUDPSearch=250ms\n", "VantrelT.txt", 250},
      {"UDPSearch=x\n", "VantrelT.txt", 0},
      {"UDPSearch=\n", "VantrelT.txt", 0},
      {"UDPSearch= -7\n", "VantrelT.txt", -7},
      {"UDPSearch=99999999999\n", "VantrelT.txt", 0},
      // A line is a text: a zero byte ends it, the rest up to the LF is gone.
      {std::string("TxFile=a\0b\nUDPSearch=7\n", 23), "a", 7},
      {std::string("TxFile=a\r\0\r\n", 12), "a", 5000},
      {std::string("\0TxFile=a\n", 10), "VantrelT.txt", 5000},
      {std::string("UDPSearch\0=7\n", 13), "VantrelT.txt", 5000},
  };
  for (const auto &c : cases) {
    BatchSettings s;
    ApplyBatchSettings(s, c.text);
    EXPECT_EQ(s.txFile, c.txFile) << c.text;
    EXPECT_EQ(s.udpSearch, c.udpSearch) << c.text;
  }
}

TEST(BatchSettings, EveryKeyAndLongLines) {
  BatchSettings s;
  ApplyBatchSettings(s, "TxFormat=FILE_PLU#S\nTCPDevice=127.0.0.1:9\r\nTCPList=@1@2\n"
                        "AutoClose=-1\nOther=1\n# TxFile=comment\n");
  EXPECT_EQ(s.txFormat, "FILE_PLU#S");
  EXPECT_EQ(s.tcpDevice, "127.0.0.1:9");
  EXPECT_EQ(s.tcpList, "@1@2");
  EXPECT_EQ(s.autoClose, -1);
  EXPECT_EQ(s.txFile, "VantrelT.txt");

  // A line is read 2047 bytes at a time: the rest of a longer one counts
  // as a line of its own, and may itself carry a key.
  BatchSettings t;
  ApplyBatchSettings(t, "TxFile=" + std::string(2040, 'x') + "TCPList=@tail\n");
  EXPECT_EQ(t.txFile, std::string(2040, 'x'));
  EXPECT_EQ(t.tcpList, "@tail");
}

TEST(BatchSettings, ReadsTheFile) {
  auto path = std::filesystem::temp_directory_path() /
              ("vantrel-settings-" + std::to_string(::getpid()) + ".ini");
  std::ofstream(path, std::ios::binary) << "UDPSearch=0\r\nTCPList=@127.0.0.1:5\r\n";
  BatchSettings s = ReadBatchSettings(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(s.udpSearch, 0);
  EXPECT_EQ(s.tcpList, "@127.0.0.1:5");

  // A folder of that name leaves the defaults, as a missing file does.
  std::filesystem::create_directory(path);
  BatchSettings fromFolder = ReadBatchSettings(path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(fromFolder.udpSearch, BatchSettings{}.udpSearch);
  EXPECT_EQ(fromFolder.tcpList, BatchSettings{}.tcpList);
}

struct FormatCase {
  std::string format;
  std::vector<ItemList> blocks;
};

TEST(BatchSettings, PathBesideTheLibrary) {
  LoadBatchSettingsPath("/opt/lib/libvantrel.so.1.0.0");
  EXPECT_EQ(BatchSettingsPath(), "/opt/lib/libvantrel.ini");
  LoadBatchSettingsPath("");
  EXPECT_EQ(BatchSettingsPath(), "");
}

TEST(CommandFileFormat, BlocksAndPrefix) {
  const std::vector<FormatCase> cases = {
      {"FILE_PLU#S#DPLU#S#@Number", {{"S", "DPLU", "S", "@Number"}}},
      {"FILE_PLU#S#DPLU#S#@Number#_XYZ#@Name", {{"S", "DPLU", "S", "@Number"}}},
      {"FILE_XYZ#S#_PLU#@Name#_PLU#@Number#", {{"@Name"}, {"@Number", ""}}},
      {"FILE#S#_PLU#@Name", {{"@Name"}}},
      {"FILE_PLU", {{}}},
      {"FILE_PLUX#S", {}},
      {"FILEX_PLU#S", {}},
      {"_PLU#S#@Number", {}},
      {"file_PLU#S", {}},
      {"", {}},
      {"FILE_PLU##S#_", {{"", "S"}}},
      {"FILE_plu#S", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(PluBlocks(c.format), c.blocks) << c.format;
}

}  // namespace
}  // namespace vantrel
