// The simulator's memory across runs and what it shows of it: the state
// file in the library's script form, the log and the dump with passwords
// masked.
#include <gtest/gtest.h>

#include "vantrel/version.h"

#include <sys/stat.h>

#include <string>

#include "sim_files.h"
#include "sim_process.h"
#include "sim_raw_client.h"

namespace vantrel::test {
namespace {

// As the library's script-file link writes it, a clear and a report block
// included, with LF-only lines mixed in.
const std::string kSeed =
    "ECS\tVER\t100\t\r\n"
    "DWL\tPLU\t\r\nPLU\t1\tone\t\r\nPLU\t2\ttwo\t\r\nEND\tPLU\t\r\n"
    "DWL\tBAR\t\r\nBAR\t9\t\r\nEND\tBAR\t\r\n"
    "CLR\tBAR\t0\t\r\nCLR\tEND\t\r\n"
    "DWL\tREP\t\nREP\t24\t1\t2\t3\t4\t5\t7\t0\t0\t\nRES\t1\t2,1\t\nREE\t\nEND\tREP\t\n"
    "END\tECS\t\r\n";

TEST(SimState, AStateFileSeedsTheTablesAndIsSavedAfterEachDownload) {
  TempDir dir;
  std::string state = dir.Path("scale.ecs");
  WriteFile(state, kSeed);
  SimProcess sim({"--state", state});
  RawClient client(sim.Port());
  EXPECT_EQ(client.Upload("PLU", "0"), "PLU\t1\tone\t\r\nPLU\t2\ttwo\t\r\nEND\tPLU\t\r\n");
  EXPECT_EQ(client.Upload("BAR", "0"), "END\tBAR\t\r\n");
  EXPECT_EQ(client.Upload("REP", "1"),
            "REP\t24\t1\t2\t3\t4\t5\t7\t0\t0\t\r\nRES\t1\t2,1\t\r\nREE\t\r\nEND\tREP\t\r\n");

  client.Send("DWL\tCLS\t\r\nCLS\t3\tFruit\t10\t\r\nEND\tCLS\t\r\n");
  client.Send("DWL\tPAS\t\r\nPAS\t1\t7654321\t\r\nEND\tPAS\t\r\n");
  // The answer to the next command comes after the save.
  client.Upload("CLS", "0");
  const std::string saved =
      "ECS\tVER\t100\t\r\n"
      "DWL\tCLS\t\r\nCLS\t3\tFruit\t10\t\r\nEND\tCLS\t\r\n"
      "DWL\tPAS\t\r\nPAS\t1\t7654321\t\r\nEND\tPAS\t\r\n"
      "DWL\tPLU\t\r\nPLU\t1\tone\t\r\nPLU\t2\ttwo\t\r\nEND\tPLU\t\r\n"
      "DWL\tREP\t\r\nREP\t24\t1\t2\t3\t4\t5\t7\t0\t0\t\r\nRES\t1\t2,1\t\r\nREE\t\r\nEND\tREP\t\r\n"
      "END\tECS\t\r\n";
  EXPECT_EQ(ReadFile(state), saved);
  struct stat info {};
  ASSERT_EQ(stat(state.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds passwords";

  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(ReadFile(state), saved);
  // A saved state seeds the next run to the same tables.
  SimProcess again({"--state", state});
  RawClient second(again.Port());
  EXPECT_EQ(second.Upload("CLS", "0"), "CLS\t3\tFruit\t10\t\r\nEND\tCLS\t\r\n");
}

TEST(SimState, InformationAndClockAreSavedAsBlocksAnAnswerFileCanUse) {
  TempDir dir;
  std::string state = dir.Path("scale.ecs");
  SimProcess sim({"--state", state});
  RawClient client(sim.Port());
  client.Send("DWL\tINF\t\r\nINF\tShop\tDesk\t4\t\r\nEND\tINF\t\r\n");
  client.Send("DWL\tTIM\t\r\nTIM\t12\t4\t22\t9\t5\t7\t\r\nEND\tTIM\t\r\n");
  client.Upload("RWS", "1");
  std::string text = ReadFile(state);
  EXPECT_NE(text.find("DWL\tINF\t\r\nINA\tVANTREL-SIM\t" VANTREL_VERSION_STRING
                      "\t0\t\r\nINF\tShop\tDesk\t4\t\t\r\nEND\tINF\t\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("DWL\tTIM\t\r\nTIM\t12\t4\t22\t9\t5\t"), std::string::npos) << text;
}

TEST(SimState, AnUnreadableStateFileStopsTheStart) {
  TempDir dir;
  EXPECT_THROW(SimProcess({"--state", dir.Path("")}), std::runtime_error);
}

TEST(SimState, LogAndDumpMaskPasswords) {
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim({"--log", log, "--dump"});
  {
    RawClient client(sim.Port());
    client.Send("DWL\tPAS\t\r\nPAS\t3\t7654321\t\r\nEND\tPAS\t\r\n");
    // Out of place, so it is only noted, and masked there too.
    client.Send("PAS\t4\t7654321\t\r\n");
    client.Send("DWL\tBAR\t\r\nBAR\t1\tx\x1b\t\r\nEND\tBAR\t\r\n");
    client.Upload("BAR", "0");
  }
  EXPECT_TRUE(WaitForFileText(log, "conn 1 - closed"));
  EXPECT_EQ(sim.Stop(), 0);
  std::string text = ReadFile(log);
  EXPECT_NE(text.find("conn 1 < PAS\\t3\\t****\\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("conn 1 > BAR\\t1\\tx\\x1b\\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("conn 1 - ignored: PAS\\t4\\t****\\t\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("7654321"), std::string::npos);
  EXPECT_EQ(sim.Output(), "scale 1\n"
                          "ECS\tVER\t100\t\r\n"
                          "DWL\tBAR\t\r\nBAR\t1\tx\x1b\t\r\nEND\tBAR\t\r\n"
                          "DWL\tPAS\t\r\nPAS\t3\t****\t\r\nEND\tPAS\t\r\n"
                          "END\tECS\t\r\n");
}

}  // namespace
}  // namespace vantrel::test
