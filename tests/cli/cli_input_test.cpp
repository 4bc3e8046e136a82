// Input the tool must refuse before it sends anything, and texts in the
// scale's own code page.
#include "cli_fixture.h"

namespace vantrel::test {
namespace {

class CliInput : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim{{"--log", log}};
};

struct BadInput {
  const char *name;
  const char *file;
  std::string text;
  std::vector<std::string> extra;
  std::string message;  // part of what the tool must say
};

TEST_F(CliInput, BadFilesNameTheirFileLineAndColumnAndSendNothing) {
  const BadInput cases[] = {
      {"a header typo is on the header line", "a.csv", "Number,Nmae\n1,Apple\n", {}, "a.csv:1: column \"Nmae\": no such field"},
      {"a field too many", "b.csv", "Number,Price\n1,1.5\n2,12,50\n", {}, "b.csv:3: bad row: 3 fields"},
      {"letters for a price", "c.csv", "Number,Price\n1,abc\n", {}, "c.csv:2: column \"Price\": \"abc\" is not a number"},
      {"a fraction for a whole number", "d.csv", "Number\n1.5\n", {}, "d.csv:2: column \"Number\": \"1.5\" is not a whole number"},
      {"text longer than its field", "e.csv", "Number,Index\n1,\"" + std::string(24, 'x') + "\"\n", {},
       "e.csv:2: column \"Index\": the text is 24 bytes long; the field holds at most 23"},
      {"quote out of place", "f.csv", "Number,Name\n1,\"Apple\n2,Pear\n", {}, "f.csv:"},
      {"a multi-line row counts its first line", "g.csv", "Number,Name\n1,\"two\nlines\"\n2,x,y\n", {},
       "g.csv:4: bad row"},
      {"JSON text for a number", "h.json", R"([{"Number":1},{"Number":"x"}])", {},
       "h.json: record 2: column \"Number\": \"x\" is not a whole number"},
      {"JSON that does not parse", "i.json", "[{\"Number\":1},\n{\"Number\":}]", {}, "i.json:2: not valid JSON"},
      {"a character the code page lacks", "j.csv", "Number,Name\n1,\xF0\x9F\x98\x80\n", {"--encoding", "GBK"},
       "j.csv:2: column \"Name\": the text cannot be converted to GBK"},
      {"unknown extension", "k.txt", "Number\n1\n", {}, "k.txt: cannot tell the format"},
  };
  for (const BadInput &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.file);
    WriteFile(path, c.text);
    std::vector<std::string> args = c.extra;
    args.insert(args.end(), {"--scale", sim.Address(), "put", "plu", path});
    const ToolResult r = RunTool(args);
    EXPECT_TOOL_STATUS(r, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A refusal happens before the connection: the scale never heard of it.
  EXPECT_EQ(CountInLog(ReadFile(log), "DWL"), 0u) << ReadFile(log);
  EXPECT_EQ(CountInLog(ReadFile(log), "conn"), 0u);
}

TEST_F(CliInput, UsageErrorsExitTwoAndSayWhatToDo) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"get", "plu"}, "no scale given"},
      {{"--scale", "no-such-host.invalid", "info"}, "\"no-such-host.invalid\": the name does not resolve"},
      {{"--scale", "127.0.0.1:99999", "info"}, "the port must be a number from 1 to 65535"},
      {{"--scale", sim.Address(), "get", "nosuch"}, "unknown table \"nosuch\""},
      {{"--scale", sim.Address(), "get", "custom"}, "--def FILE"},
      {{"--scale", sim.Address(), "--encoding", "NOPE-1", "get", "plu"}, "unknown encoding"},
      {{"--scale", sim.Address(), "clock", "set", "2024-13-01 00:00:00"}, "is not a time"},
      {{"--scale", sim.Address(), "--scale", sim.Address(), "get", "plu"}, "-o DIR/"},
      {{"--scale", sim.Address(), "--bogus", "info"}, "--bogus"},
  };
  for (const auto &c : cases) {
    const ToolResult r = RunTool(c.args);
    EXPECT_TOOL_STATUS(r, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(CountInLog(ReadFile(log), "DWL"), 0u);
}

TEST_F(CliInput, ChineseNamesTravelAsGbkAndComeBackAsUtf8) {
  const std::string csv = dir.Path("items.csv");
  // "价格" and "苹果" in UTF-8.
  WriteFile(csv, "Number,Name,Text1\n1,\xE4\xBB\xB7\xE6\xA0\xBC,\xE8\x8B\xB9\xE6\x9E\x9C\n");
  EXPECT_TOOL_STATUS(RunTool({"--scale", sim.Address(), "--encoding", "GBK", "put", "plu", csv}), 0);
  ASSERT_TRUE(WaitForFileText(log, "END\\tPLU"));
  EXPECT_NE(ReadFile(log).find("\\t9\\t\xBC\xDB\xB8\xF1\\t\xC6\xBB\xB9\xFB\\t"), std::string::npos)
      << ReadFile(log);
  const ToolResult got =
      RunTool({"--scale", sim.Address(), "--encoding", "GBK", "--format", "json", "get", "plu"});
  EXPECT_TOOL_STATUS(got, 0);
  const Json rows = ParseJson(got);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["Name"], "\xE4\xBB\xB7\xE6\xA0\xBC");
  EXPECT_EQ(rows[0]["Text1"], "\xE8\x8B\xB9\xE6\x9E\x9C");
  // Read as UTF-8 the bytes make no sense: the tool says so and how to fix it.
  const ToolResult raw = RunTool({"--scale", sim.Address(), "--format", "json", "get", "plu"});
  EXPECT_TOOL_STATUS(raw, 1);
  EXPECT_NE(raw.err.find("try --encoding GBK"), std::string::npos) << raw.err;
}

}  // namespace
}  // namespace vantrel::test
