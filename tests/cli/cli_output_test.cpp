// What the tool writes and reads at the edges: every write checked, input
// bounded, scale texts that never act on the terminal, the password prompt
// that gives the echo back, and a deadline for a scale that trickles.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "cli_fixture.h"
#include "tmux_session.h"

namespace vantrel::test {
namespace {

// Points the tool at simulated scales under awkward conditions and judges it by exit status,
// messages and what the simulator logged. Tests that need a plain scale with a log share this
// fixture; the terminal and deadline tests start simulators of their own. A failure while working
// is expected as status 1, refused input as 2 and an interrupted prompt as 130. Where a get
// depends on stored records, the put before it is asserted, since the rest would prove nothing
// without it.
class CliOutput : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log = dir.Path("sim.log");
  // Declared last on purpose: members are built in this order, so the directory exists before the
  // log path is formed and the path before the simulator gets it. Destruction runs backwards and
  // ends the simulator first.
  SimProcess sim{{"--log", log}};
  std::vector<std::string> At(std::vector<std::string> rest) const {
    return Args({"--scale", sim.Address()}, rest);
  }
  // ASSERT_EQ returns from the function it stands in, so this helper has to stay void, and a
  // failed put does not by itself end the calling test.
  void PutItems(const std::string &csvText) {
    const std::string csv = dir.Path("items.csv");
    WriteFile(csv, csvText);
    ASSERT_EQ(RunTool(At({"put", "plu", csv})).status, 0);
  }
};

TEST_F(CliOutput, AFullStandardOutputFailsTheCommandWithStatusOne) {
  PutItems("Number,Name\n1,Apple\n");
  const std::vector<std::string> commands[] = {
      {"get", "plu"},
      {"--format", "json", "get", "plu"},
      {"--format", "table", "get", "plu"},
      {"clock", "get"},
      {"info"},
      {"--format", "json", "info"},
      {"setting", "get", "3"},
  };
  for (const auto &command : commands) {
    SCOPED_TRACE(command.back());
    ToolCall call;
    call.args = At(command);
    // /dev/full opens normally and fails writes with "no space left". Output that fits a buffer
    // may meet that error only when flushed, so a tool that ignored the flush would exit with 0
    // here.
    call.stdoutPath = "/dev/full";
    const ToolResult r = RunTool(call);
    EXPECT_TOOL_STATUS(r, 1);
    EXPECT_NE(r.err.find("standard output: writing failed (the disk is full)"), std::string::npos)
        << r.err;
  }
}

TEST_F(CliOutput, AScriptFileOnAFullDiskSaysTheDiskIsFull) {
  // The user id is tested first, so unshare is tried only as root; even root may be denied a mount
  // namespace, for example in a container.
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "needs a private mount namespace (root)";
  }
  const std::string full = dir.Path("full");
  ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name\n1,Apple\n");
  // In the wrapper's script $0 is the mount point and "$@" the command to run. The && keeps cat
  // from filling the real disk if the mount fails; the semicolon lets the tool start although cat
  // ends with an error once the tmpfs is full.
  ToolCall call;
  // A small tmpfs of its own, filled, in a mount namespace that ends with
  // the tool.
  call.wrapper = {
      "unshare",
      "-m",
      "sh",
      "-c",
      "mount -t tmpfs -o size=64k tmpfs \"$0\" && cat /dev/zero > \"$0/fill\" 2>/dev/null;"
      " exec \"$@\"",
      full};
  call.args = {"--script", full + "/items.ecs", "put", "plu", csv};
  const ToolResult r = RunTool(call);
  EXPECT_TOOL_STATUS(r, 1);
  EXPECT_EQ(r.err,
            "vantrel: " + full + "/items.ecs: writing the script file failed (the disk is full)\n");
}

TEST_F(CliOutput, InputThatIsNoRegularFileOrTooLargeIsRefusedBeforeAnythingIsSent) {
  const std::string big = dir.Path("big.csv");
  // Creates the file, then stretches it to 67108865 bytes, one over 64 MiB, without writing them.
  // If creating it fails, the empty path makes truncate fail too and the assertion reports it.
  ASSERT_EQ(truncate(std::ofstream(big).good() ? big.c_str() : "", (64 << 20) + 1), 0);
  // One record more than one transfer carries, of the smallest table.
  std::string many = "Value1\n";
  many.reserve(8 << 20);
  for (int i = 1; i <= 1000001; ++i) many += std::to_string(i) + "\n";
  const std::string manyCsv = dir.Path("many.csv");
  WriteFile(manyCsv, many);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--format", "csv", "put", "plu", "/dev/zero"}, "/dev/zero: not a regular file"},
      {{"put", "plu", big}, "big.csv: the file is larger than 64 MiB"},
      {{"put", "scp", manyCsv},
       "many.csv:1000002: more records than one transfer carries (at most 1000000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult r = RunTool(At(c.args));
    EXPECT_TOOL_STATUS(r, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Not even a connection may appear. The count can be zero because each test gets a fresh fixture
  // and this one never calls PutItems.
  EXPECT_EQ(CountInLog(ReadFile(log), "conn"), 0u) << ReadFile(log);
}

TEST(CliTerminal, ScaleTextsShowEscapedOnATerminalAndStayExactInFiles) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // Two sequences a terminal would act on: one sets the window title and ends with BEL, the other
  // clears the screen.
  const std::string evil = "evil\x1b]0;OWNED\x07\x1b[2J";
  SimProcess sim({"--name", evil});
  // In a file or a pipe the bytes are the scale's, byte for byte.
  const ToolResult csv = RunTool({"--scale", sim.Address(), "--format", "csv", "info"});
  EXPECT_TOOL_STATUS(csv, 0);
  EXPECT_NE(csv.out.find("\"" + evil + "\""), std::string::npos) << csv.out;

  Tmux tmux(dir.Path("tmux.sock"), 120, 20);
  ASSERT_TRUE(tmux.Start("printf BEFORE\\\\n; " + std::string(VANTREL_CLI_PATH) + " --scale " +
                         sim.Address() + " --format table info; echo EXIT=$?; sleep 60"));
  const std::string screen = tmux.WaitFor("EXIT=");
  EXPECT_NE(screen.find("EXIT=0"), std::string::npos) << screen;
  // Shown, not obeyed: the screen was not cleared and the name reads as
  // escapes.
  EXPECT_NE(screen.find("BEFORE"), std::string::npos) << screen;
  // The doubled backslashes stand for single ones: the screen must show the four characters \x1b
  // where the name holds one ESC byte.
  EXPECT_NE(screen.find("evil\\x1b]0;OWNED\\x07\\x1b[2J"), std::string::npos) << screen;
}

TEST(CliTerminal, ControlCharactersInRecordsRoundTripThroughCsvAndJson) {
  TempDir dir;
  SimProcess sim;
  const std::string json = dir.Path("items.json");
  WriteFile(json, R"([{"Number":1,"Name":"a\u001b[2Jb\u0007","Text1":"=1+2"}])");
  ASSERT_EQ(RunTool({"--scale", sim.Address(), "put", "plu", json}).status, 0);
  const std::string csv = dir.Path("back.csv");
  ASSERT_EQ(RunTool({"--scale", sim.Address(), "get", "plu", "-o", csv}).status, 0);
  // Text1 must follow Name directly and start with its equals sign: no guard character may be put
  // before text that looks like a formula.
  EXPECT_NE(ReadFile(csv).find("\"a\x1b[2Jb\x07\",\"=1+2\""), std::string::npos) << ReadFile(csv);
  // Clearing first makes sure the record read below came from the CSV and is not left over from
  // the JSON put.
  ASSERT_EQ(RunTool({"--scale", sim.Address(), "put", "plu", csv, "--clear"}).status, 0);
  const Json back =
      ParseJson(RunTool({"--scale", sim.Address(), "--format", "json", "get", "plu"}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]["Name"], "a\x1b[2Jb\x07");
}

TEST(CliTerminal, ThePasswordPromptGivesTheEchoBackOnControlC) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  SimProcess sim;
  Tmux tmux(dir.Path("tmux.sock"), 100, 10);
  // The shell ignores Ctrl-C so that it lives to report; the tool takes it.
  ASSERT_TRUE(tmux.Start("trap \"\" INT; " + std::string(VANTREL_CLI_PATH) + " --scale " +
                         sim.Address() +
                         " password set 1; echo STATUS=$? ECHO=$(stty -a | tr \" \" \"\\n\" | "
                         "grep -x -- \"-\\{0,1\\}echo\"); sleep 60"));
  // Ctrl-C must wait for the prompt; sent sooner, it could end the tool before the echo was ever
  // switched off.
  const std::string prompt = tmux.WaitFor("Password 1:");
  ASSERT_NE(prompt.find("Password 1:"), std::string::npos) << prompt;
  tmux.Keys("C-c");
  const std::string screen = tmux.WaitFor("ECHO=");
  // 130 is 128 plus 2, the number of SIGINT. The grep keeps only the whole word "echo" or "-echo",
  // so neighbours such as "echoe" do not count, and a terminal left silent would read ECHO=-echo.
  EXPECT_NE(screen.find("STATUS=130 ECHO=echo"), std::string::npos) << screen;
}

TEST(CliDeadline, AScaleThatTricklesItsAnswerIsStoppedAtTheDeadline) {
  TempDir dir;
  const std::string state = dir.Path("scale.state");
  {
    // An undelayed simulator fills the state file, and the block ends it before the slow one
    // starts on the same file.
    SimProcess fast({"--state", state});
    std::string csv = "Number\n";
    for (int i = 1; i <= 20; ++i) csv += std::to_string(i) + "\n";
    WriteFile(dir.Path("items.csv"), csv);
    ASSERT_EQ(RunTool({"--scale", fast.Address(), "put", "plu", dir.Path("items.csv")}).status, 0);
  }
  // Every line of an answer 100 ms after the one before: 2 s for the table.
  SimProcess slow({"--state", state, "--delay-ms", "100"});
  // Taken once the simulator is up, so its start is not measured.
  const auto start = std::chrono::steady_clock::now();
  const ToolResult r = RunTool({"--scale", slow.Address(), "--deadline", "500", "get", "plu"});
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_TOOL_STATUS(r, 1);
  EXPECT_EQ(r.err, "vantrel: " + slow.Address() +
                       ": the transfer took longer than its deadline of 500 ms; a scale that is "
                       "only slow needs a longer --deadline\n");
  // Twenty records 100 ms apart need at least 2000 ms, so staying below that shows the transfer
  // was cut short, with 1500 ms beyond the deadline to spare for a busy machine.
  EXPECT_LT(ms, 2000);
}

}  // namespace
}  // namespace vantrel::test
