// The main path of every command against a simulated scale, the script
// files standing in for a scale, and the password kept out of sight.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_fixture.h"
#include "netns.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, log, state file and running simulator. The order of the members
// matters: the paths need dir, and sim needs both paths. Destruction runs the other way, so the
// simulator goes before the folder it writes to.
class CliCommands : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log = dir.Path("sim.log");
  std::string state = dir.Path("scale.state");
  SimProcess sim{{"--log", log, "--state", state}};
  std::vector<std::string> At(std::initializer_list<std::string> rest) const {
    return Args({"--scale", sim.Address()}, std::vector<std::string>(rest));
  }
  std::string Log() const { return ReadFile(log); }
};

TEST_F(CliCommands, InfoClockSettingAndTextReadBackWhatWasSet) {
  const ToolResult info = RunTool(At({"--format", "json", "info"}));
  EXPECT_TOOL_STATUS(info, 0);
  const Json record = ParseJson(info);
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0]["InfText1"], "vantrel-sim");
  EXPECT_EQ(record[0]["ConnectType"], 0);

  EXPECT_TOOL_STATUS(RunTool(At({"clock", "set", "2030-01-02 03:04:05"})), 0);
  const ToolResult clock = RunTool(At({"clock", "get"}));
  EXPECT_TOOL_STATUS(clock, 0);
  EXPECT_EQ(clock.out.substr(0, 15), "2030-01-02 03:0") << clock.out;
  EXPECT_TOOL_STATUS(RunTool(At({"clock", "set", "--now"})), 0);
  EXPECT_NE(Log().find("< TIM\\t30\\t1\\t2\\t3\\t4\\t5\\t"), std::string::npos) << Log();

  EXPECT_TOOL_STATUS(RunTool(At({"setting", "set", "12", "345"})), 0);
  EXPECT_EQ(RunTool(At({"setting", "get", "12"})).out, "345\n");
  // "标签" in UTF-8, kept by the scale in GBK.
  EXPECT_TOOL_STATUS(
      RunTool(At({"--encoding", "GBK", "text", "set", "3", "\xE6\xA0\x87\xE7\xAD\xBE"})), 0);
  EXPECT_NE(Log().find("\xB1\xEA\xC7\xA9"), std::string::npos);
  EXPECT_EQ(RunTool(At({"--encoding", "GBK", "text", "get", "3"})).out,
            "\xE6\xA0\x87\xE7\xAD\xBE\n");
}

TEST_F(CliCommands, HostNamesAreResolvedAndAnUnreachableScaleIsStatusThree) {
  // Only the port is taken from the simulator's address, so that the host part has to be resolved
  // from a name.
  const std::string port = sim.Address().substr(sim.Address().find(':') + 1);
  const ToolResult byName = RunTool({"--scale", "localhost:" + port, "--format", "table", "info"});
  EXPECT_TOOL_STATUS(byName, 0);
  // An aligned table: the header, then the row under it.
  EXPECT_EQ(byName.out.substr(0, byName.out.find('\n')),
            "InaText1     InaText2  ConnectType  InfText1     InfText2  InfNumber  InfText3");
  EXPECT_NE(byName.out.find("\nVANTREL-SIM  "), std::string::npos) << byName.out;
  // A serial device that cannot be opened and a refused connection share status 3; the message on
  // standard error tells them apart.
  const ToolResult noPort = RunTool({"--serial", dir.Path("no-such-tty"), "clock", "get"});
  EXPECT_TOOL_STATUS(noPort, 3);
  EXPECT_NE(noPort.err.find("cannot open the link"), std::string::npos) << noPort.err;
  const ToolResult refused = RunTool({"--scale", "127.0.0.1:1", "clock", "get"});
  EXPECT_TOOL_STATUS(refused, 3);
  EXPECT_NE(refused.err.find("127.0.0.1:1: cannot connect: connection refused"), std::string::npos)
      << refused.err;
}

TEST_F(CliCommands, Ts1IsReadAndClearedInOneCommand) {
  const std::string csv = dir.Path("ts1.csv");
  WriteFile(csv, "Year,Text1,RecordNumber\n2025,a,4\n2025,b,5\n");
  EXPECT_TOOL_STATUS(RunTool(At({"put", "ts1", csv})), 0);
  const ToolResult got = RunTool(At({"--format", "json", "get", "ts1", "--and-clear"}));
  EXPECT_TOOL_STATUS(got, 0);
  EXPECT_EQ(ParseJson(got).size(), 2u);
  // The 5 is the RecordNumber of the second row; a clear by row count would have sent 2.
  EXPECT_NE(Log().find("< CLR\\tTS1\\t5\\t"), std::string::npos) << Log();
}

TEST_F(CliCommands, ClearSendFontAndBitmapReachTheScale) {
  const std::string font = dir.Path("font.bin");
  const std::string bitmap = dir.Path("logo.bmp");
  // One or two arbitrary bytes are enough for both files, because the tool accepts them without a
  // real font or image inside.
  WriteFile(font, "\x01\x02");
  WriteFile(bitmap, "\xFF");
  EXPECT_TOOL_STATUS(RunTool(At({"clear", "plu", "5"})), 0);
  EXPECT_TOOL_STATUS(RunTool(At({"send", "font", font})), 0);
  EXPECT_TOOL_STATUS(RunTool(At({"send", "bitmap", "3", bitmap})), 0);
  // Bitmap number 3 is accepted, while 16 is turned down with status 2, the status that a
  // malformed password gets too.
  EXPECT_TOOL_STATUS(RunTool(At({"send", "bitmap", "16", bitmap})), 2);
  // The tool can exit before the simulator has logged everything. The bitmap is the last transfer
  // to succeed, so once its end is in the log the earlier commands are there as well.
  ASSERT_TRUE(WaitForFileText(log, "END\\tBMP"));
  const std::string text = Log();
  EXPECT_NE(text.find("< CLR\\tPLU\\t5\\t"), std::string::npos) << text;
  EXPECT_NE(text.find("< DWL\\tFNT\\t"), std::string::npos) << text;
  EXPECT_NE(text.find("< BMP\\t3\\t"), std::string::npos) << text;
}

TEST_F(CliCommands, ThePasswordComesFromStandardInputAndIsNeverShown) {
  // A second simulator, which asks for flow control, takes the command; the fixture's own one
  // stays idle. Both are given the same log and state paths.
  SimProcess flow({"--connect-type", "1", "--state", state, "--log", log});
  ToolCall call;
  call.args = {"--scale", flow.Address(), "--verbose", "password", "set", "3"};
  call.input = "7654321\n";
  const ToolResult r = RunTool(call);
  EXPECT_TOOL_STATUS(r, 0);
  // The flow-controlled trace is on standard error with --verbose, masked.
  EXPECT_NE(r.err.find("trace: m_buffer_t [16] [PAS\t******]"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // Means something only together with the trace check above, which proves that the password
  // command was traced at all. The state file below shows that the real digits still arrived.
  EXPECT_EQ((r.out + r.err).find("7654321"), std::string::npos);
  ASSERT_TRUE(WaitForFileText(state, "PAS\t3\t7654321\t"));

  call.input = "12a\n";
  const ToolResult bad = RunTool(call);
  EXPECT_TOOL_STATUS(bad, 2);
  // Still one download, the one from the first call: the password with a letter in it was rejected
  // before anything was sent.
  EXPECT_EQ(CountInLog(Log(), "< DWL\\tPAS"), 1u);
}

TEST_F(CliCommands, WithoutVerboseTheTraceIsDroppedAndStandardOutputKeepsOnlyData) {
  SimProcess flow({"--connect-type", "1"});
  const ToolResult r = RunTool({"--scale", flow.Address(), "--format", "json", "get", "plu"});
  EXPECT_TOOL_STATUS(r, 0);
  EXPECT_EQ(r.out, "[]\n");
  EXPECT_EQ(r.err, "");
  // --mode plain overrides what the scale asks for: nothing to trace.
  const ToolResult plain =
      RunTool({"--scale", flow.Address(), "--mode", "plain", "--verbose", "clear", "plu"});
  EXPECT_TOOL_STATUS(plain, 0);
  EXPECT_EQ(plain.err, "");
  // The control for the plain run: the same command with the same --verbose does trace once --mode
  // plain is gone, so the silence above came from the mode.
  const ToolResult traced = RunTool({"--scale", flow.Address(), "--verbose", "clear", "plu"});
  EXPECT_NE(traced.err.find("trace: TxAllowedReq"), std::string::npos) << traced.err;
}

TEST_F(CliCommands, AScriptFileStandsInForTheScaleBothWays) {
  const std::string script = dir.Path("plu.ecs");
  const std::string csv = dir.Path("items.csv");
  WriteFile(csv, "Number,Name,Price\n1,Apple,19.99\n");
  EXPECT_TOOL_STATUS(RunTool({"--script", script, "put", "plu", csv}), 0);
  const std::string text = ReadFile(script);
  EXPECT_EQ(text.substr(0, 14), "ECS\tVER\t100\t\r\n");
  // A price is written as its digits and its number of decimals, so 19.99 becomes 1999,2. The item
  // code and unit missing from the CSV go out as 0.
  EXPECT_NE(text.find("DWL\tPLU\t\r\nPLU\t1\t0\t\t0\t1999,2\t"), std::string::npos) << text;
  const ToolResult got = RunTool({"--answers", script, "--format", "json", "get", "plu"});
  EXPECT_TOOL_STATUS(got, 0);
  const Json rows = ParseJson(got);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["Price"], 19.99);
  EXPECT_EQ(rows[0]["Name"], "Apple");
  // The fixture's simulator saw no connection, so the script file alone served both the put and
  // the get.
  EXPECT_EQ(CountInLog(Log(), "conn"), 0u);
}

TEST_F(CliCommands, PushItemsByTheTemplateAndPushCommandsByTheDefaultFormat) {
  const std::string items = dir.Path("items.txt");
  WriteFile(items, "PLU\t1\t1001\tApple\t12.5\t3\t20\t5\n");
  // Without an interface strings file there is no template.
  const ToolResult none = RunTool(At({"push-items", items}));
  EXPECT_TOOL_STATUS(none, 2);
  EXPECT_NE(none.err.find("FILE_PLU"), std::string::npos) << none.err;

  // A copy of the library with a template beside it.
  const fs::path lib = dir.Path("lib");
  fs::create_directory(lib);
  // The strings file is looked for beside the library, so the library itself has to be copied.
  // LD_LIBRARY_PATH then makes the tool load this copy instead of the usual one.
  fs::copy_file(VANTREL_SO_PATH, lib / "libvantrel.so.1");
  WriteFile((lib / "libvantrel.lang").string(),
            "FILE_PLU#S#DPLU#S#@Number#S#@ItemCode#S#@Name#S#f0.2#@Price#S#@Unit\n");
  ToolCall call;
  call.args = At({"push-items", items});
  call.env = {"LD_LIBRARY_PATH=" + lib.string()};
  EXPECT_TOOL_STATUS(RunTool(call), 0);
  ASSERT_TRUE(WaitForFileText(log, "< END\\tPLU"));
  // The fields leave in the scale's order, not the file's: unit 3 comes before the price, and 12.5
  // is sent as 125,1.
  EXPECT_NE(Log().find("< PLU\\t1\\t1001\\t\\t3\\t125,1\\t"), std::string::npos) << Log();

  const std::string commands = dir.Path("VantrelT.txt");
  WriteFile(commands, "PLU\t7\t700\tMilk\t1.5\t2\t3\t4\n");
  // Runs without the changed environment, so the usual library is loaded and no template is
  // involved.
  EXPECT_TOOL_STATUS(RunTool(At({"push-commands", commands})), 0);
  ASSERT_TRUE(WaitForFileText(log, "< PLU\\t7\\t700\\t"));
  EXPECT_TOOL_STATUS(RunTool(At({"push-commands", dir.Path("missing.txt")})), 2);
}

TEST(CliDiscovery, DiscoverListsTheScalesThatAnswerAndInfoAddsTheirNames) {
  VANTREL_TEST_IN_PRIVATE_NETNS({});
  SimProcess sim({"--udp", "--udp-bind", "0.0.0.0", "--name", "Deli"});
  const ToolResult plain = RunTool({"discover", "--wait", "300"});
  EXPECT_TOOL_STATUS(plain, 0);
  EXPECT_EQ(plain.out, sim.Address() + "\n");
  const ToolResult info = RunTool({"--format", "csv", "discover", "--wait", "300", "--info"});
  EXPECT_TOOL_STATUS(info, 0);
  EXPECT_NE(info.out.find("\"" + sim.Address() + "\",\"VANTREL-SIM\""), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\"Deli\",\"SIM\",1"), std::string::npos) << info.out;
  sim.Stop();
  EXPECT_TOOL_STATUS(RunTool({"discover", "--wait", "200"}), 3);
}

// Binding to port 0 lets the system choose a port, which getsockname then reads back. The socket
// is closed again so that the tool can bind that port itself. The result is in host byte order.
uint16_t FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

TEST(CliListen, ListenPrintsEachScaleThatCallsIn) {
  const uint16_t port = FreePort();
  ToolResult result;
  std::thread tool([&] {
    result =
        RunTool({"--timeout", "200", "listen", "--port", std::to_string(port), "--wait", "1500"});
  });
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool connected = false;
  for (int i = 0; i < 200 && !connected; ++i) {
    connected = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sockaddr_in local{};
  socklen_t len = sizeof local;
  getsockname(s, reinterpret_cast<sockaddr *>(&local), &len);
  tool.join();
  close(s);
  ASSERT_TRUE(connected);
  EXPECT_TOOL_STATUS(result, 0);
  EXPECT_EQ(result.out, "127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "\n");
}

}  // namespace
}  // namespace vantrel::test
