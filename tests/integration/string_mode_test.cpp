// The string-mode exports against the simulator on loopback: what a scale
// receives, lists of scales, a scale's table written back, and every
// result code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim_files.h"
#include "sim_process.h"
#include "resources/interface_strings.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

const std::string kTemplate =
    "FILE_PLU#S#DPLU#S#@Number#S#@ItemCode#S#@Name#S#f0.2#@Price#S#@Unit#S#f1#@PS_ShelfDate#S#f1#"
    "@PC_ShelfDate";
const std::string kItems =
    "# number, item code, name, price, unit, shelf days, shelf days of the pack\r\n"
    "PLU\t1\t1001\tApple\t12.5\t3\t20\t5\r\n"
    "\r\n"
    "XYZ\t9\t9009\tdropped\r\n"
    "PLU\t2\t1002\tPear\t2.25\t3\t7\t2\n";
// The record lines of the two items, every field of the record after the
// code, each followed by a TAB (Class 0: the records start all zero).
std::string RecordLine(const std::string &head, const std::string &name, const std::string &price,
                       const std::string &psShelf, const std::string &pcShelf) {
  std::string line = "PLU\t" + head + "\t\t3\t" + price + "\t0,0\t0,0\t0\t0\t0\t0\t0\t0\t0\t" +
                     name + "\t\t\t\t\t\t\t\t0\t0\t0\t0\t" + psShelf + "\t0\t0\t0\t0\t" + pcShelf +
                     "\t0\t0\t0,0\t0,0\t";
  for (int i = 0; i < 4; ++i) line += "0\t0\t0,0\t0,0\t0,0\t";
  line += "0\t0\t0\t0\t0\t0\t\r\n";
  return line;
}
const std::string kBlock = "DWL\tPLU\t\r\n" + RecordLine("1\t1001", "Apple", "125,1", "20", "5") +
                           RecordLine("2\t1002", "Pear", "225,2", "7", "2") + "END\tPLU\t\r\n";
const char *kUnreachable = "127.0.0.1:1";  // nothing listens below the ephemeral range

class StringModeExports : public ::testing::Test {
 protected:
  void SetUp() override { UseLang("Download PLU\n" + kTemplate + "\n"); }
  void TearDown() override { LoadInterfaceStrings(""); }

  // A ".lang" file beside a library path of our own, as the library reads
  // it at load.
  void UseLang(const std::string &text) {
    WriteFile(dir.Path("libfake.lang"), text);
    LoadInterfaceStrings(dir.Path("libfake.so"));
  }
  std::string Items() {
    std::string path = dir.Path("items.txt");
    WriteFile(path, kItems);
    return path;
  }

  TempDir dir;
};

TEST_F(StringModeExports, AFileSentToOneScaleArrivesAsTheExactLines) {
  std::string state = dir.Path("scale.ecs");
  SimProcess sim({"--state", state});
  std::string items = Items();
  ASSERT_EQ(KQs_ToScale_Device_PLU(items.c_str(), sim.Address().c_str()), 1);
  ASSERT_TRUE(WaitForFileText(state, "END\tPLU\t")) << ReadFile(state);
  EXPECT_NE(ReadFile(state).find(kBlock), std::string::npos) << ReadFile(state);
}

TEST_F(StringModeExports, AListFileSendsToEveryScale) {
  std::string state = dir.Path("scale.ecs");
  SimProcess sim({"--count", "2", "--state", state});
  std::string items = Items(), list = dir.Path("scales.txt");
  WriteFile(list, "# the two desks\r\n" + sim.Address(0) + "\r\n\r\n" + sim.Address(1) + "\n");
  ASSERT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), list.c_str(), nullptr), 1);
  for (const char *file : {"scale.ecs.1", "scale.ecs.2"}) {
    ASSERT_TRUE(WaitForFileText(dir.Path(file), "END\tPLU\t")) << file;
    EXPECT_NE(ReadFile(dir.Path(file)).find(kBlock), std::string::npos) << file;
  }
}

TEST_F(StringModeExports, AnUnreachableScaleInTheListStopsItThere) {
  std::string log = dir.Path("sim.log");
  SimProcess sim({"--log", log});
  std::string items = Items(), list = dir.Path("scales.txt");
  WriteFile(list, "#" + sim.Address() + "\n" + kUnreachable + "\n" + sim.Address() + "\n");
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), list.c_str(), nullptr), -4);
  sim.Stop();
  EXPECT_EQ(ReadFile(log).find("PLU"), std::string::npos) << ReadFile(log);
}

TEST_F(StringModeExports, AScalesTableIsWrittenBackToAFile) {
  std::string state = dir.Path("scale.ecs");
  WriteFile(state, "ECS\tVER\t100\t\r\n" + kBlock + "END\tECS\t\r\n");
  SimProcess sim({"--state", state});
  std::string out = dir.Path("out.txt");
  WriteFile(out, "old content");
  ASSERT_EQ(KQs_FromScale_Device_PLU(sim.Address().c_str(), out.c_str()), 1);
  EXPECT_EQ(ReadFile(out),
            "PLU\t1.000000\t1001.000000\tApple\t12.50\t3.000000\t20.000000\t5.000000\t\r\n"
            "PLU\t2.000000\t1002.000000\tPear\t2.25\t3.000000\t7.000000\t2.000000\t\r\n");
}

// A full disk: the table does not fit into the file, and the call says so.
TEST_F(StringModeExports, AFailedWriteIsAFailure) {
  std::string state = dir.Path("scale.ecs");
  WriteFile(state, "ECS\tVER\t100\t\r\n" + kBlock + "END\tECS\t\r\n");
  SimProcess sim({"--state", state});
  EXPECT_EQ(KQs_FromScale_Device_PLU(sim.Address().c_str(), "/dev/full"), -7);
}

TEST_F(StringModeExports, AddConvertsWithoutAScale) {
  std::string items = Items();
  EXPECT_EQ(KQs_String_Init(), 1);
  EXPECT_EQ(KQs_String_Add_PLU(items.c_str()), 1);
  EXPECT_EQ(KQs_String_Add_PLU(items.c_str()), 1);
  EXPECT_EQ(KQs_FromScale_Device_Report(kUnreachable, dir.Path("report.txt").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("report.txt")));
}

// Every result code, with the scale's side checked where the export talks to
// one: a template failure after connecting still closes the link, and
// nothing is downloaded.
TEST_F(StringModeExports, ResultCodes) {
  std::string log = dir.Path("sim.log");
  SimProcess sim({"--log", log});
  std::string scale = sim.Address(), items = Items(), list = dir.Path("scales.txt");
  std::string out = dir.Path("out.txt"), missing = dir.Path("missing.txt");
  std::string noFolder = dir.Path("no/such/out.txt");
  WriteFile(list, scale + "\n");

  EXPECT_EQ(KQs_ToScale_Device_PLU(items.c_str(), kUnreachable), -4);
  EXPECT_EQ(KQs_ToScale_Device_PLU(items.c_str(), nullptr), -4);
  EXPECT_EQ(KQs_ToScale_Device_PLU(missing.c_str(), scale.c_str()), -3);
  EXPECT_EQ(KQs_String_Add_PLU(missing.c_str()), -3);
  EXPECT_EQ(KQs_String_Add_PLU(nullptr), -3);
  EXPECT_EQ(KQs_String_Add_PLU(dir.Path(".").c_str()), -3);  // a folder opens but cannot be read
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(missing.c_str(), list.c_str(), nullptr), -3);
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), missing.c_str(), nullptr), -8);
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), dir.Path(".").c_str(), nullptr), -8);
  EXPECT_EQ(KQs_FromScale_Device_PLU(kUnreachable, out.c_str()), -6);
  EXPECT_EQ(KQs_FromScale_Device_PLU(scale.c_str(), noFolder.c_str()), -7);

  UseLang("FILE_PLUS#x\n");
  EXPECT_EQ(KQs_String_Add_PLU(items.c_str()), -2);
  EXPECT_EQ(KQs_ToScale_Device_PLU(items.c_str(), scale.c_str()), -2);
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), list.c_str(), nullptr), -2);
  EXPECT_EQ(KQs_FromScale_Device_PLU(scale.c_str(), out.c_str()), -2);

  LoadInterfaceStrings(dir.Path("libnolang.so"));
  EXPECT_EQ(KQs_String_Add_PLU(items.c_str()), -1);
  EXPECT_EQ(KQs_ToScale_Device_PLU(items.c_str(), scale.c_str()), -1);
  EXPECT_EQ(KQs_ToScale_Device_List_PLU(items.c_str(), list.c_str(), nullptr), -1);
  EXPECT_EQ(KQs_FromScale_Device_PLU(scale.c_str(), out.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(out));

  sim.Stop();
  // The log shows a TAB as backslash and t. Six exports connected (-3, -2
  // and -1 sending, -7, -2 and -1 reading) and each closed its link with
  // the clock reading of KQ_Close; none sent or read items.
  std::string text = ReadFile(log);
  EXPECT_EQ(text.find("DWL\\tPLU"), std::string::npos) << text;
  EXPECT_EQ(text.find("UPL\\tPLU"), std::string::npos) << text;
  std::size_t closes = 0;
  for (std::size_t at = text.find("UPL\\tTIM"); at != std::string::npos;
       at = text.find("UPL\\tTIM", at + 1)) {
    ++closes;
  }
  EXPECT_EQ(closes, 6u) << text;
}

// The example ".lang" file and item file: what the demo pushes through a
// scale and reads back.
TEST(StringModeExample, ItemsGoToAScaleAndComeBack) {
  LoadInterfaceStrings(VANTREL_SOURCE_DIR "/examples/string_mode.so");
  TempDir dir;
  SimProcess sim;
  std::string out = dir.Path("back.txt");
  EXPECT_EQ(KQs_ToScale_Device_PLU(VANTREL_SOURCE_DIR "/examples/items.txt", sim.Address().c_str()),
            1);
  EXPECT_EQ(KQs_FromScale_Device_PLU(sim.Address().c_str(), out.c_str()), 1);
  LoadInterfaceStrings("");
  EXPECT_EQ(ReadFile(out),
            "PLU\t1.000000\t1001.000000\tApple\t12.50\t3.000000\t20.000000\t5.000000\t\r\n"
            "PLU\t2.000000\t1002.000000\tPear\t2.25\t3.000000\t7.000000\t2.000000\t\r\n"
            "PLU\t3.000000\t1003.000000\tBread\t1.50\t1.000000\t2.000000\t1.000000\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
