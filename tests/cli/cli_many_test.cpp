// Many scales at once: one unreachable among thirteen, the plain-line
// progress written when standard error is a file, one output file per
// scale, and the live table on a real terminal.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"
#include "tmux_session.h"

namespace vantrel::test {
namespace {

// Nothing listens on port 1 of the loopback: the connection is refused.
const std::string kClosed = "127.0.0.1:1";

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
  EXPECT_NE(
      put.err.find(
          "12 of 13 scales done; 1 failed:\n  127.0.0.1:1: cannot connect: connection refused"),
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
  EXPECT_NE(both.err.find("1 of 2 scales done; 1 failed:\n  " + silent.Address() + ": " + reason),
            std::string::npos)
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
  const ToolResult one =
      RunTool({"--timeout", "300", "--scale", dropping.Address(), "put", "plu", csv});
  EXPECT_TOOL_STATUS(one, 1);
  EXPECT_EQ(one.err, "vantrel: " + dropping.Address() + ": " + reason + "\n");
  const ToolResult both = RunTool({"--timeout", "300", "--scale", healthy.Address(), "--scale",
                                   dropping.Address(), "put", "plu", csv});
  EXPECT_TOOL_STATUS(both, 1);
  EXPECT_NE(both.err.find(healthy.Address() + " "), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("failed: " + reason), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("1 of 2 scales done; 1 failed:\n  " + dropping.Address() + ": " + reason),
            std::string::npos)
      << both.err;
}

TEST(CliMany, PushCommandsGoesToEveryScaleInTurn) {
  TempDir dir;
  const std::string log = dir.Path("sim.log");
  SimProcess sim({"--count", "2", "--log", log});
  const std::string commands = dir.Path("items.txt");
  WriteFile(commands, "PLU\t7\t700\tMilk\t1.5\t2\t3\t4\n");
  const ToolResult r =
      RunTool(Args({"push-commands", commands, "--scale", kClosed}, ScaleArgs(sim)));
  EXPECT_TOOL_STATUS(r, 1);
  EXPECT_NE(r.err.find("2 of 3 scales done; 1 failed:\n  127.0.0.1:1: cannot connect"),
            std::string::npos)
      << r.err;
  ASSERT_TRUE(WaitForFileText(log, "scale 2 conn 1 < END\\tPLU"));
  EXPECT_EQ(CountInLog(ReadFile(log), "< PLU\\t7\\t700\\t"), 2u);
}

TEST(CliMany, OnATerminalTheTableIsRedrawnInPlace) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  // A little delay per answer, so the table is drawn more than once.
  SimProcess sim({"--count", "3", "--delay-ms", "20"});
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name\n1,A\n2,B\n3,C\n");
  std::string command = std::string(VANTREL_CLI_PATH);
  for (const auto &a : ScaleArgs(sim)) command += " " + a;
  command += " --scale " + kClosed + " get plu -o " + dir.Path("out") + "/; echo EXIT=$?; sleep 60";
  Tmux tmux(dir.Path("tmux.sock"), 170, 30);
  ASSERT_TRUE(tmux.Start(command));
  const std::string screen = tmux.WaitFor("EXIT=");
  ASSERT_NE(screen.find("EXIT=1"), std::string::npos) << screen;
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    // Each row once: redrawn in place, not written again below.
    EXPECT_EQ(CountInLog(screen, sim.Address(i) + " "), 1u) << screen;
  }
  EXPECT_EQ(CountInLog(screen, "vantrel-sim-SIM-"), 3u) << screen;
  EXPECT_EQ(CountInLog(screen, " done\n"), 3u) << screen;
  EXPECT_NE(screen.find("127.0.0.1:1 "), std::string::npos) << screen;
  EXPECT_NE(screen.find(
                "3 of 4 scales done; 1 failed:\n  127.0.0.1:1: cannot connect: connection refused"),
            std::string::npos)
      << screen;
}

// Columns a captured line takes: "…" and the like are one each.
std::size_t Columns(const std::string &line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(CliMany, ThirtyScalesOnAnEightyColumnTerminalStayOnTheScreen) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  SimProcess sim({"--count", "25", "--delay-ms", "10"});
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name\n1,A\n2,B\n3,C\n");
  std::string command = "printf \"%.0s\\n\" $(seq 30); " + std::string(VANTREL_CLI_PATH);
  for (const auto &a : ScaleArgs(sim)) command += " " + a;
  // Five that refuse the connection, among the others.
  for (int port = 1; port <= 5; ++port) command += " --scale 127.0.0.1:" + std::to_string(port);
  command += " put plu " + csv + "; echo EXIT=$?; sleep 60";
  Tmux tmux(dir.Path("tmux.sock"), 80, 24);
  ASSERT_TRUE(tmux.Start(command));
  const std::string all = tmux.WaitFor("EXIT=", true);
  ASSERT_NE(all.find("EXIT=1"), std::string::npos) << all;
  std::size_t rows = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = all.substr(start, end - start);
    if (line.rfind("127.0.0.1:", 0) != 0 && line.rfind("\xE2\x80\xA6", 0) != 0) continue;
    ++rows;
    // A table row never wraps: the terminal would have made two of it.
    EXPECT_LE(Columns(line), 79u) << line;
  }
  EXPECT_GE(rows, 10u) << all;
  // Each scale's row at most once in screen and scrollback together: the
  // redraw went back over the same rows.
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    EXPECT_LE(CountInLog(all, "\n" + sim.Address(i) + " "), 1u) << sim.Address(i) << "\n" << all;
  }
  // The summary names every failure with its whole reason.
  const std::string reason = ": cannot connect: connection refused; is the address and port right, "
                             "and is the scale's network service on?\n";
  EXPECT_NE(all.find("25 of 30 scales done; 5 failed:\n"), std::string::npos) << all;
  for (int port = 1; port <= 5; ++port) {
    EXPECT_NE(all.find("\n  127.0.0.1:" + std::to_string(port) + reason), std::string::npos) << all;
  }
}

TEST(CliMany, InfoAndClockOfManyScalesComeAsATableWithTheAddressFirst) {
  SimProcess sim({"--count", "2", "--name", "Deli"});
  const ToolResult info =
      RunTool(Args({"--format", "json", "info", "--scale", kClosed}, ScaleArgs(sim)));
  EXPECT_TOOL_STATUS(info, 1);
  const Json rows = ParseJson(info);
  ASSERT_EQ(rows.size(), 2u) << info.out;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rows[i]["Address"], sim.Address(i));
    EXPECT_EQ(rows[i]["InfText1"], "Deli");
  }
  EXPECT_NE(info.err.find("2 of 3 scales done; 1 failed:\n  127.0.0.1:1: cannot connect"),
            std::string::npos)
      << info.err;
  const ToolResult clock = RunTool(Args({"--format", "csv", "clock", "get"}, ScaleArgs(sim)));
  EXPECT_TOOL_STATUS(clock, 0);
  EXPECT_EQ(clock.out.substr(0, clock.out.find('\n')), "\"Address\",\"Clock\"\r");
  EXPECT_NE(clock.out.find("\"" + sim.Address(1) + "\",\"20"), std::string::npos) << clock.out;
}

}  // namespace
}  // namespace vantrel::test
