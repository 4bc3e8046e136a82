// put --verify: the table read back and every record sent compared with
// the scale's, as the line carries them, on one scale and on many; and a
// get whose file cannot be written fails that scale's row.
#include <sys/stat.h>

#include "cli_fixture.h"

namespace vantrel::test {
namespace {

// Prices at the edges of what the line carries: 1234567.5 keeps no
// decimal (1234568,0), 0.12345678 keeps seven, a name with CR LF travels as
// VT. A compare of doubles, or of texts as typed, would call them changed.
const char *const kItems =
    "Number,Name,Price,Cost\r\n1,Apple,19.99,1234567.5\r\n2,\"Fig\r\nripe\",0.12345678,-9999999\r\n";

TEST(CliVerify, AHealthyScalePassesAndOneThatAltersARecordIsNamedWithKeyAndField) {
  TempDir dir;
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, kItems);
  const std::string log = dir.Path("sim.log");
  SimProcess healthy({"--log", log});
  const ToolResult ok = RunTool({"--scale", healthy.Address(), "put", "plu", csv, "--verify"});
  EXPECT_TOOL_STATUS(ok, 0);
  EXPECT_EQ(ok.err, "");
  // The download, then the read back on the same connection.
  ASSERT_TRUE(WaitForFileText(log, "< UPL\\tPLU\\t"));
  const std::string text = ReadFile(log);
  EXPECT_LT(text.find("< END\\tPLU"), text.find("< UPL\\tPLU\\t")) << text;

  SimProcess altering({"--corrupt-field", "PLU:Price"});
  // Without --verify the altered price goes unnoticed.
  EXPECT_TOOL_STATUS(RunTool({"--scale", altering.Address(), "put", "plu", csv}), 0);
  const ToolResult bad = RunTool({"--scale", altering.Address(), "put", "plu", csv, "--verify"});
  EXPECT_TOOL_STATUS(bad, 1);
  EXPECT_EQ(bad.err, "vantrel: " + altering.Address() +
                         ": verify: the scale holds 1 of the 2 records sent otherwise: Number 1: "
                         "Price is 20 on the scale, 19.99 was sent\n");
}

TEST(CliVerify, ManyScalesAtOnceFailOnlyTheOneThatDiffers) {
  TempDir dir;
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, kItems);
  SimProcess healthy({"--count", "2"});
  SimProcess altering({"--corrupt-field", "PLU:Name"});
  const std::string want = "2 of 3 scales done; 1 failed:\n  " + altering.Address() +
                           ": verify: the scale holds 1 of the 2 records sent otherwise: Number 1: "
                           "Name is \"?pple\" on the scale, \"Apple\" was sent";
  // Through the window run (PLU has one) and on the tool's own threads.
  const std::vector<std::string> scales = Args({"--scale", altering.Address()}, ScaleArgs(healthy));
  const ToolResult plu = RunTool(Args({"put", "plu", csv, "--verify"}, scales));
  EXPECT_TOOL_STATUS(plu, 1);
  EXPECT_NE(plu.err.find(want), std::string::npos) << plu.err;
  EXPECT_EQ(CountInLog(plu.err, " done\n"), 2u) << plu.err;

  SimProcess classes({"--corrupt-field", "CLS:Value1"});
  const std::string classCsv = dir.Path("classes.csv");
  WriteFile(classCsv, "Number,Name\n4,Fruit\n");
  const ToolResult cls = RunTool(Args(
      {"put", "class", classCsv, "--verify", "--scale", classes.Address()}, ScaleArgs(healthy)));
  EXPECT_TOOL_STATUS(cls, 1);
  EXPECT_NE(cls.err.find("2 of 3 scales done; 1 failed:\n  " + classes.Address() +
                         ": verify: the scale holds 1 of the 1 records sent otherwise: Number 4: "
                         "Value1 is 11 on the scale, 10 was sent"),
            std::string::npos)
      << cls.err;
  EXPECT_TOOL_STATUS(RunTool(Args({"put", "class", classCsv, "--verify"}, ScaleArgs(healthy))), 0);
}

TEST(CliVerify, PrintFormatsAreComparedWithTheirItems) {
  TempDir dir;
  const std::string json = dir.Path("formats.json");
  WriteFile(json, R"([{"Number":4,"Name":"Shelf","Items":[{"Value1":1},{"Value1":2}]},
                      {"Number":6,"Name":"Bare"}])");
  SimProcess healthy;
  EXPECT_TOOL_STATUS(
      RunTool({"--scale", healthy.Address(), "put", "printformat", json, "--verify"}), 0);
  SimProcess altering({"--corrupt-field", "LAB:Param2"});
  const ToolResult bad =
      RunTool({"--scale", altering.Address(), "put", "printformat", json, "--verify"});
  EXPECT_TOOL_STATUS(bad, 1);
  EXPECT_NE(bad.err.find(": Number 4: Param2 is 41 on the scale, 40 was sent"), std::string::npos)
      << bad.err;
}

TEST(CliVerify, AGetWhoseFileCannotBeWrittenFailsThatScalesRow) {
  TempDir dir;
  SimProcess sim({"--count", "2"});
  const std::string folder = dir.Path("out") + "/";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // A folder where the second scale's file should go.
  std::string blocked = sim.Address(1);
  blocked[blocked.find(':')] = '_';
  ASSERT_EQ(mkdir((folder + blocked + ".csv").c_str(), 0700), 0);
  const ToolResult r = RunTool(Args({"get", "plu", "-o", folder}, ScaleArgs(sim)));
  EXPECT_TOOL_STATUS(r, 1);
  EXPECT_NE(r.err.find("1 of 2 scales done; 1 failed:\n  " + sim.Address(1) + ": " + folder +
                       blocked + ".csv: cannot create the file (it is a folder)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(CountInLog(r.err, " done\n"), 1u) << r.err;
}

}  // namespace
}  // namespace vantrel::test
