// Input the tool must refuse before it sends anything, and texts in the
// scale's own code page.
#include "cli_fixture.h"

namespace vantrel::test {
namespace {

// Each test gets its own folder and its own simulator. Members are built in the order declared, so
// the folder exists before the log path is made from it and the simulator starts with that path.
// They go in reverse, the simulator before the folder its log is in.
class CliInput : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim{{"--log", log}};
};

// One file the tool must refuse. The name only labels a failure, and extra holds options for that
// one run.
struct BadInput {
  const char *name;
  const char *file;
  std::string text;
  std::vector<std::string> extra;
  std::string message;  // part of what the tool must say
};

TEST_F(CliInput, BadFilesNameTheirFileLineAndColumnAndSendNothing) {
  const BadInput cases[] = {
      {"a header typo is on the header line",
       "a.csv",
       "Number,Nmae\n1,Apple\n",
       {},
       "a.csv:1: column \"Nmae\": no such field"},
      {"a field too many",
       "b.csv",
       "Number,Price\n1,1.5\n2,12,50\n",
       {},
       "b.csv:3: bad row: 3 fields"},
      {"letters for a price",
       "c.csv",
       "Number,Price\n1,abc\n",
       {},
       "c.csv:2: column \"Price\": \"abc\" is not a number"},
      {"a fraction for a whole number",
       "d.csv",
       "Number\n1.5\n",
       {},
       "d.csv:2: column \"Number\": \"1.5\" is not a whole number"},
      {"text longer than its field",
       "e.csv",
       "Number,Index\n1,\"" + std::string(24, 'x') + "\"\n",
       {},
       "e.csv:2: column \"Index\": the text is 24 bytes long; the field holds at most 23"},
      {"quote out of place", "f.csv", "Number,Name\n1,\"Apple\n2,Pear\n", {}, "f.csv:"},
      {"a multi-line row counts its first line",
       "g.csv",
       "Number,Name\n1,\"two\r\nlines\"\n2,x,y\n",
       {},
       "g.csv:4: bad row"},
      {"JSON text for a number",
       "h.json",
       R"([{"Number":1},{"Number":"x"}])",
       {},
       "h.json: record 2: column \"Number\": \"x\" is not a whole number"},
      {"JSON that does not parse",
       "i.json",
       "[{\"Number\":1},\n{\"Number\":}]",
       {},
       "i.json:2: not valid JSON"},
      {"a character the code page lacks",
       "j.csv",
       "Number,Name\n1,\xF0\x9F\x98\x80\n",
       {"--encoding", "GBK"},
       "j.csv:2: column \"Name\": the text cannot be converted to GBK"},
      {"unknown extension", "k.txt", "Number\n1\n", {}, "k.txt: cannot tell the format"},
      // What the record line cannot carry.
      {"a TAB in a text",
       "t1.csv",
       "Number,Name\n1,\"a\tb\"\n",
       {},
       "t1.csv:2: column \"Name\": the text holds a TAB"},
      {"a lone LF in a text",
       "t2.csv",
       "Number,Name\n1,\"a\nb\"\n",
       {},
       "t2.csv:2: column \"Name\": the text holds a line break"},
      {"a lone CR in a text",
       "t3.json",
       "[{\"Number\":1,\"Text2\":\"a\\rb\"}]",
       {},
       "t3.json: record 1: column \"Text2\": the text holds a line break"},
      {"CR LF in a pattern written as it is",
       "t4.json",
       "[{\"Number\":1,\"Pattern\":\"a\\r\\nb\"}]",
       {"barcode"},
       "column \"Pattern\": the text holds a line break"},
      {"NaN",
       "r1.csv",
       "Number,Price\n1,nan\n",
       {},
       "r1.csv:2: column \"Price\": \"nan\" is not a number (NaN)"},
      {"infinity", "r2.csv", "Number,Price\n1,-inf\n", {}, "\"-inf\" is infinite"},
      {"ten million",
       "r3.csv",
       "Number,Price\n1,1e7\n",
       {},
       "r3.csv:2: column \"Price\": \"1e7\" is out of range"},
      {"minus ten million",
       "r4.csv",
       "Number,Cost\n1,-1e7\n",
       {},
       "column \"Cost\": \"-1e7\" is out of range"},
      {"eight digits", "r5.csv", "Number,Tare\n1,12345678\n", {}, "\"12345678\" is out of range"},
      {"a billion",
       "r6.json",
       "[{\"Number\":1,\"Price\":1e9}]",
       {},
       "r6.json: record 1: column \"Price\": \"1e9\" is out of range"},
      {"beyond a double",
       "r7.json",
       "[{\"Number\":1,\"Price\":1e400}]",
       {},
       "r7.json: record 1: column \"Price\": 1e400 is out of range"},
      {"an integer beyond 32 bits",
       "i1.csv",
       "Number\n3000000000\n",
       {},
       "i1.csv:2: column \"Number\": \"3000000000\" is out of range"},
      {"an empty key",
       "k1.csv",
       "Number,Name\n1,a\n,b\n",
       {},
       "k1.csv:3: column \"Number\": empty"},
      {"no key column",
       "k2.json",
       "[{\"Name\":\"a\"}]",
       {},
       "k2.json: record 1: column \"Number\": missing"},
      {"the TS1 key is its record number",
       "k3.csv",
       "Year,RecordNumber\n2025,\n",
       {"ts1"},
       "k3.csv:2: column \"RecordNumber\": empty"},
      {"a key twice",
       "k4.csv",
       "Number,Name\n7,a\n8,b\n7,c\n",
       {},
       "k4.csv:4: Number \"7\" is on line 2 as well"},
      {"a key twice in JSON",
       "k5.json",
       "[{\"Number\":7},{\"Number\":7}]",
       {},
       "k5.json: record 2: Number \"7\" is on record 1 as well"},
      {"a JSON key twice",
       "j1.json",
       "[{\"Number\":1,\"Name\":\"a\",\"Name\":\"b\"}]",
       {},
       "j1.json: record 1: column \"Name\" appears twice"},
      {"a huge cell is cut in the message",
       "c1.csv",
       "Number\n" + std::string(100000, '9') + "\n",
       {},
       "... (100000 bytes)\" is out of range"},
  };
  for (const BadInput &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path(c.file);
    WriteFile(path, c.text);
    // A lone word in extra names the table; anything else goes before put.
    std::vector<std::string> args = c.extra;
    std::string table = "plu";
    if (args.size() == 1) {
      table = args[0];
      args.clear();
    }
    args.insert(args.end(), {"--scale", sim.Address(), "put", table, path});
    const ToolResult r = RunTool(args);
    EXPECT_TOOL_STATUS(r, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A refusal happens before the connection: the scale never heard of it.
  EXPECT_EQ(CountInLog(ReadFile(log), "DWL"), 0u) << ReadFile(log);
  EXPECT_EQ(CountInLog(ReadFile(log), "conn"), 0u);
}

TEST_F(CliInput, ValuesAtTheEdgesOfTheLineStillTravelExactly) {
  const std::string csv = dir.Path("edges.csv");
  WriteFile(
      csv, "Number,Name,Price,Cost,Tare\r\n-2147483648,\"a\r\nb\",9999999,-9999999,+0.0000001\r\n");
  const std::string script = dir.Path("edges.ecs");
  EXPECT_TOOL_STATUS(RunTool({"--script", script, "put", "plu", csv}), 0);
  EXPECT_NE(ReadFile(script).find("PLU\t-2147483648\t0\t\t0\t9999999,0\t-9999999,0\t1,7\t"),
            std::string::npos)
      << ReadFile(script);
  EXPECT_NE(ReadFile(script).find("\ta\x0b"
                                  "b\t"),
            std::string::npos);
}

TEST_F(CliInput, UsageErrorsExitTwoAndSayWhatToDo) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"get", "plu"}, "no scale given"},
      {{"--scale", "no-such-host.invalid", "info"},
       "\"no-such-host.invalid\": the name does not resolve"},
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

// Files as spreadsheets save them: each gives these records, or the
// message when it cannot.
TEST_F(CliInput, SpreadsheetFilesGiveTheirRecordsOrSayWhatToDo) {
  // "苹果" in UTF-8 and in GBK.
  const std::string apple = "\xE8\x8B\xB9\xE6\x9E\x9C";
  const std::string appleGbk = "\xC6\xBB\xB9\xFB";
  const Json records =
      Json::parse(R"([{"Number":1,"Name":"A;b","Price":1.5},{"Number":2,"Name":"", "Price":2}])");
  const Json chinese = Json::array({{{"Number", 1}, {"Name", apple}, {"Price", 1.5}}});
  const struct {
    const char *name;
    std::string text;
    std::vector<std::string> extra;
    Json want;            // the records, or null
    std::string message;  // else what the tool says, whole
  } cases[] = {
      {"UTF-8 with a BOM and CR LF",
       "\xEF\xBB\xBFNumber,Name,Price\r\n1,\"A;b\",1.5\r\n2,,2\r\n",
       {},
       records,
       ""},
      {"semicolons and LF", "Number;Name;Price\n1;\"A;b\";1.5\n2;;2\n", {}, records, ""},
      {"TAB-separated", "Number\tName\tPrice\r\n1\tA;b\t1.5\r\n2\t\t2\r\n", {}, records, ""},
      {"a separator given",
       "Number;Name,Price\n1;A;b,1.5\n",
       {"--delimiter", ","},
       nullptr,
       "vantrel: FILE:1: column \"Number;Name\": no such field in this table\n"},
      {"GBK as Chinese spreadsheets save it",
       "Number,Name,Price\r\n1," + appleGbk + ",1.5\r\n",
       {},
       nullptr,
       "vantrel: FILE:2: the file is not UTF-8; if it was saved as GBK, add --input-encoding GBK\n"},
      {"GBK named",
       "Number,Name,Price\r\n1," + appleGbk + ",1.5\r\n",
       {"--input-encoding", "GBK"},
       chinese,
       ""},
      {"a header typo",
       "Number,Nmae\n1,A\n",
       {},
       nullptr,
       "vantrel: FILE:1: column \"Nmae\": no such field in this table\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path("sheet.csv");
    WriteFile(path, c.text);
    const ToolResult r =
        RunTool(Args({"--scale", sim.Address(), "put", "plu", path, "--clear"}, c.extra));
    if (!c.message.empty()) {
      std::string want = c.message;
      want.replace(want.find("FILE"), 4, path);
      EXPECT_TOOL_STATUS(r, 2);
      EXPECT_EQ(r.err, want);
      continue;
    }
    EXPECT_TOOL_STATUS(r, 0);
    const Json got =
        ParseJson(RunTool({"--scale", sim.Address(), "--format", "json", "get", "plu"}));
    ASSERT_EQ(got.size(), c.want.size()) << got.dump();
    for (std::size_t i = 0; i < got.size(); ++i) {
      for (const auto &[column, value] : c.want[i].items())
        EXPECT_EQ(got[i][column], value) << column;
    }
  }
}

TEST_F(CliInput, ChineseNamesTravelAsGbkAndComeBackAsUtf8) {
  const std::string csv = dir.Path("items.csv");
  // "价格" and "苹果" in UTF-8.
  WriteFile(csv, "Number,Name,Text1\n1,\xE4\xBB\xB7\xE6\xA0\xBC,\xE8\x8B\xB9\xE6\x9E\x9C\n");
  // GBK is the default code page, as the Python package's.
  EXPECT_TOOL_STATUS(RunTool({"--scale", sim.Address(), "put", "plu", csv}), 0);
  ASSERT_TRUE(WaitForFileText(log, "END\\tPLU"));
  EXPECT_NE(ReadFile(log).find("\\t9\\t\xBC\xDB\xB8\xF1\\t\xC6\xBB\xB9\xFB\\t"), std::string::npos)
      << ReadFile(log);
  const std::vector<std::vector<std::string>> named = {{"--encoding", "GBK"}, {}};
  for (std::vector<std::string> args : named) {
    args.insert(args.end(), {"--scale", sim.Address(), "--format", "json", "get", "plu"});
    const ToolResult got = RunTool(args);
    EXPECT_TOOL_STATUS(got, 0);
    const Json rows = ParseJson(got);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Name"], "\xE4\xBB\xB7\xE6\xA0\xBC");
    EXPECT_EQ(rows[0]["Text1"], "\xE8\x8B\xB9\xE6\x9E\x9C");
  }
  // Read as UTF-8 the bytes make no sense: the tool says so and how to fix it.
  const ToolResult raw =
      RunTool({"--scale", sim.Address(), "--encoding", "UTF-8", "--format", "json", "get", "plu"});
  EXPECT_TOOL_STATUS(raw, 1);
  EXPECT_NE(
      raw.err.find("the scale's text is not UTF-8; give the scale's code page with --encoding"),
      std::string::npos)
      << raw.err;
}

}  // namespace
}  // namespace vantrel::test
