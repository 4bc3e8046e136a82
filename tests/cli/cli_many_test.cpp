// Many scales at once: one unreachable among thirteen, the plain-line
// progress written when standard error is a file, one output file per
// scale, and the live table on a real terminal.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"

namespace vantrel::test {
namespace {

// Nothing listens on port 1 of the loopback: the connection is refused.
const std::string kClosed = "127.0.0.1:1";

std::vector<std::string> ScaleArgs(const SimProcess &sim) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < sim.Count(); ++i) args.insert(args.end(), {"--scale", sim.Address(i)});
  return args;
}

TEST(CliMany, ThirteenScalesWithOneUnreachableEndInASummaryAndStatusOne) {
  TempDir dir;
  const std::string log = dir.Path("sim.log");
  SimProcess sim({"--count", "12", "--log", log});
  std::vector<std::string> scales = ScaleArgs(sim);
  scales.insert(scales.begin() + 12, {"--scale", kClosed});
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name,Price\n1,Apple,19.99\n2,Pear,2.5\n");

  const ToolResult put = RunTool(Args({"put", "plu", csv}, scales));
  EXPECT_TOOL_STATUS(put, 1);
  EXPECT_NE(put.err.find("12 of 13 scales done; 127.0.0.1:1: cannot connect: connection refused"),
            std::string::npos)
      << put.err;
  // Standard error is a file here: plain lines, one per scale, no cursor
  // movement.
  EXPECT_EQ(put.err.find("\x1b["), std::string::npos);
  EXPECT_EQ(CountInLog(put.err, " done\n"), 12u) << put.err;
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    EXPECT_NE(put.err.find(sim.Address(i) + " "), std::string::npos) << sim.Address(i);
  }
  ASSERT_TRUE(WaitForFileText(log, "scale 12 conn 1 < END\\tPLU"));
  EXPECT_EQ(CountInLog(ReadFile(log), "< DWL\\tPLU\\t"), 12u);

  const std::string folder = dir.Path("out") + "/";
  const ToolResult get = RunTool(Args({"get", "plu", "-o", folder}, scales));
  EXPECT_TOOL_STATUS(get, 1);
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    std::string name = sim.Address(i);
    name[name.find(':')] = '_';
    const std::string text = ReadFile(folder + name + ".csv");
    EXPECT_NE(text.find("\r\n1,0,\"\",0,19.99,"), std::string::npos) << name << "\n" << text;
  }
  struct stat info {};
  EXPECT_NE(stat((folder + "127.0.0.1_1.csv").c_str(), &info), 0);

  // A table without a window variant runs on the tool's own threads, with
  // the same table and summary.
  const ToolResult clear = RunTool(Args({"clear", "class"}, scales));
  EXPECT_TOOL_STATUS(clear, 1);
  EXPECT_NE(clear.err.find("12 of 13 scales done"), std::string::npos) << clear.err;

  // None reachable at all is status 3.
  const ToolResult none = RunTool({"--scale", kClosed, "--scale", kClosed, "clear", "plu"});
  EXPECT_TOOL_STATUS(none, 3);
  EXPECT_NE(none.err.find("0 of 2 scales done"), std::string::npos) << none.err;
}

TEST(CliMany, AScaleThatStopsAnsweringIsNamedWithTheTimeOutItMissed) {
  SimProcess healthy;
  // Answers the connection's information upload, then nothing more.
  SimProcess silent({"--stall-after", "2"});
  const std::string reason = "no answer within 300 ms; is the scale on?";
  const ToolResult one = RunTool({"--timeout", "300", "--scale", silent.Address(), "get", "plu"});
  EXPECT_TOOL_STATUS(one, 1);
  EXPECT_EQ(one.err, "vantrel: " + silent.Address() + ": " + reason + "\n");
  TempDir dir;
  const ToolResult both = RunTool({"--timeout", "300", "--scale", healthy.Address(), "--scale",
                                   silent.Address(), "get", "plu", "-o", dir.Path("out") + "/"});
  EXPECT_TOOL_STATUS(both, 1);
  EXPECT_NE(both.err.find("1 of 2 scales done; " + silent.Address() + ": " + reason), std::string::npos)
      << both.err;
}

// A scale that takes the items and drops them is no scale done: it never
// confirms the download, alone or beside a healthy one.
TEST(CliMany, AScaleThatDropsWhatItIsSentFailsItsRowAndTheSummary) {
  TempDir dir;
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name,Price\n1,Apple,19.99\n2,Pear,2.5\n");
  SimProcess healthy;
  // Handles six lines of each connection and drops the rest: alone, the
  // information read and the whole download up to its END line.
  SimProcess dropping({"--stall-after", "6"});
  const std::string reason = "no answer within 300 ms; is the scale on?";
  const ToolResult one = RunTool({"--timeout", "300", "--scale", dropping.Address(), "put", "plu", csv});
  EXPECT_TOOL_STATUS(one, 1);
  EXPECT_EQ(one.err, "vantrel: " + dropping.Address() + ": " + reason + "\n");
  const ToolResult both = RunTool({"--timeout", "300", "--scale", healthy.Address(), "--scale",
                                   dropping.Address(), "put", "plu", csv});
  EXPECT_TOOL_STATUS(both, 1);
  EXPECT_NE(both.err.find(healthy.Address() + " "), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("failed: " + reason), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("1 of 2 scales done; " + dropping.Address() + ": " + reason), std::string::npos)
      << both.err;
}

TEST(CliMany, PushCommandsGoesToEveryScaleInTurn) {
  TempDir dir;
  const std::string log = dir.Path("sim.log");
  SimProcess sim({"--count", "2", "--log", log});
  const std::string commands = dir.Path("items.txt");
  WriteFile(commands, "PLU\t7\t700\tMilk\t1.5\t2\t3\t4\n");
  const ToolResult r = RunTool(Args({"push-commands", commands, "--scale", kClosed}, ScaleArgs(sim)));
  EXPECT_TOOL_STATUS(r, 1);
  EXPECT_NE(r.err.find("2 of 3 scales done; 127.0.0.1:1: cannot connect"), std::string::npos) << r.err;
  ASSERT_TRUE(WaitForFileText(log, "scale 2 conn 1 < END\\tPLU"));
  EXPECT_EQ(CountInLog(ReadFile(log), "< PLU\\t7\\t700\\t"), 2u);
}

// The screen of a tmux session that the test starts on a private socket
// and ends when it goes.
class Tmux {
 public:
  explicit Tmux(const std::string &socket) : socket_(socket) {}
  ~Tmux() { std::system(("tmux -S " + socket_ + " kill-server 2>/dev/null").c_str()); }
  bool Start(const std::string &command) {
    return std::system(("tmux -S " + socket_ + " new-session -d -x 170 -y 30 '" + command + "'")
                           .c_str()) == 0;
  }
  std::string Screen() const {
    const std::string file = socket_ + ".screen";
    std::system(("tmux -S " + socket_ + " capture-pane -p > " + file + " 2>/dev/null").c_str());
    return ReadFile(file);
  }

 private:
  std::string socket_;
};

TEST(CliMany, OnATerminalTheTableIsRedrawnInPlace) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // A little delay per answer, so the table is drawn more than once.
  SimProcess sim({"--count", "3", "--delay-ms", "20"});
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name\n1,A\n2,B\n3,C\n");
  std::string command = std::string(VANTREL_CLI_PATH);
  for (const auto &a : ScaleArgs(sim)) command += " " + a;
  command += " --scale " + kClosed + " get plu -o " + dir.Path("out") + "/; echo EXIT=$?; sleep 60";
  Tmux tmux(dir.Path("tmux.sock"));
  ASSERT_TRUE(tmux.Start(command));
  std::string screen;
  for (int i = 0; i < 400 && screen.find("EXIT=") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    screen = tmux.Screen();
  }
  ASSERT_NE(screen.find("EXIT=1"), std::string::npos) << screen;
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    // Each row once: redrawn in place, not written again below.
    EXPECT_EQ(CountInLog(screen, sim.Address(i) + " "), 1u) << screen;
  }
  EXPECT_EQ(CountInLog(screen, "vantrel-sim-SIM-"), 3u) << screen;
  EXPECT_EQ(CountInLog(screen, " done\n"), 3u) << screen;
  EXPECT_NE(screen.find("127.0.0.1:1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find("3 of 4 scales done; 127.0.0.1:1: cannot connect: connection refused"),
            std::string::npos)
      << screen;
}

}  // namespace
}  // namespace vantrel::test
