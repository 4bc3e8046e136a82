// Every table kind through the tool and back: put a CSV, read it as JSON,
// put that JSON and the CSV the tool wrote, and get the same records each
// time. Prices such as 19.99 must come back as they went.
#include "cli_fixture.h"

namespace vantrel::test {
namespace {

// Sends records to a simulated scale, reads them back and compares them as parsed JSON, so that
// layout and column order do not matter. Each RoundTrip case runs a chain on the fixture's one
// simulator: CSV in, JSON out, that JSON in, CSV out, that CSV in, JSON out again. The simulator
// keeps its tables between calls, so the puts in the chain clear first and the order of steps
// counts. Print formats follow a similar path with nested items, while reports, which are only
// read and cleared here, come from a prepared state file.
struct RoundTrip {
  const char *table;
  std::string csv;  // header and rows
  Json expected;    // the columns the CSV set, per row
  // Added to each tool call of the case; only the custom table needs it, to name its definition
  // file, and the default lets the others leave it out.
  std::vector<std::string> extra = {};
};

class CliTables : public ::testing::Test {
 protected:
  TempDir dir;
  std::string log = dir.Path("sim.log");
  SimProcess sim{{"--log", log}};
  std::vector<std::string> Scale() const { return {"--scale", sim.Address()}; }
};

TEST_F(CliTables, EveryKindRoundTripsThroughCsvAndJson) {
  const std::string def = dir.Path("custom.def");
  // The simulator keeps the tables it knows; the custom definition borrows
  // the TR1 code so that it has somewhere to go.
  WriteFile(def, "TR1\nID\t0\nTEXT\t3\n");
  // The values are picked for what breaks easily: a comma and doubled quotes inside quoted fields,
  // an empty text, a negative number, decimals such as 0.1. The unit case also expects Value1 to
  // be 2 although its CSV has no such column, which checks the value filled in for it.
  const RoundTrip cases[] = {
      {"plu", "Number,Name,Price,Class,Index\n1,Apple,19.99,9,A1\n2,\"Pear, green\",0.1,3,\"\"\n",
       Json::parse(R"([{"Number":1,"Name":"Apple","Price":19.99,"Class":9,"Index":"A1"},
                       {"Number":2,"Name":"Pear, green","Price":0.1,"Class":3,"Index":""}])")},
      {"barcode", "Number,Name,Param1,Pattern\n4,EAN,13,A000A000A000A000A000A001\n",
       Json::parse(
           R"([{"Number":4,"Name":"EAN","Param1":13,"Pattern":"A000A000A000A000A000A001"}])")},
      {"class", "Number,Name,Value1\n7,Fruit,11\n",
       Json::parse(R"([{"Number":7,"Name":"Fruit","Value1":11}])")},
      {"dept", "Number,Name\n2,\"Deli \"\"fresh\"\"\"\n",
       Json::parse(R"([{"Number":2,"Name":"Deli \"fresh\""}])")},
      {"unit", "Number,Name,Value2\n1,kg,19.99\n",
       Json::parse(R"([{"Number":1,"Name":"kg","Value1":2,"Value2":19.99}])")},
      {"scp", "Value1,Value2,Value3\n1,-2,3\n",
       Json::parse(R"([{"Value1":1,"Value2":-2,"Value3":3}])")},
      {"tr1", "Number,Name\n5,Five\n", Json::parse(R"([{"Number":5,"Name":"Five"}])")},
      {"tc1", "Number,Text1,Value1,Year,Month,Day\n3,Offer,19.99,2024,5,17\n",
       Json::parse(
           R"([{"Number":3,"Text1":"Offer","Value1":19.99,"Year":2024,"Month":5,"Day":17}])")},
      {"ts1", "Year,Month,Day,Text1,Value2,RecordNumber\n2025,12,24,Sale,19.99,8\n",
       Json::parse(
           R"([{"Year":2025,"Month":12,"Day":24,"Text1":"Sale","Value2":19.99,"RecordNumber":8}])")},
      {"custom", "Id,Text3\n9,Nine\n", Json::parse(R"([{"Id":9,"Text3":"Nine"}])"), {"--def", def}},
  };
  for (const RoundTrip &c : cases) {
    SCOPED_TRACE(c.table);
    const std::string csv = dir.Path(std::string(c.table) + ".csv");
    WriteFile(csv, c.csv);
    // Cleared first: the custom table shares the TR1 code with tr1.
    EXPECT_TOOL_STATUS(
        RunTool(Args({"--scale", sim.Address(), "put", c.table, csv, "--clear"}, c.extra)), 0);
    const ToolResult got =
        RunTool(Args({"--scale", sim.Address(), "--format", "json", "get", c.table}, c.extra));
    EXPECT_TOOL_STATUS(got, 0);
    const Json first = ParseJson(got);
    // Must stop the test on a mismatch, because the loop below indexes the expected rows by the
    // rows received.
    ASSERT_EQ(first.size(), c.expected.size()) << got.out;
    for (std::size_t i = 0; i < first.size(); ++i) {
      // Walks the expected columns only; others in the answer are left to the whole comparison at
      // the end of the chain.
      for (const auto &[column, value] : c.expected[i].items()) {
        // Compared without tolerance: 19.99 must parse to the very number the expected text gives,
        // not to one close by.
        EXPECT_EQ(first[i][column], value) << "row " << i << " column " << column;
      }
    }
    // The tool's own JSON and CSV go back in unchanged.
    const std::string json = dir.Path(std::string(c.table) + "-back.json");
    WriteFile(json, got.out);
    EXPECT_TOOL_STATUS(
        RunTool(Args({"--scale", sim.Address(), "put", c.table, json, "--clear"}, c.extra)), 0);
    const std::string written = dir.Path(std::string(c.table) + "-out.csv");
    // Read after the JSON went in, so this CSV carries whatever that step kept or lost on to the
    // last comparison.
    EXPECT_TOOL_STATUS(
        RunTool(Args({"--scale", sim.Address(), "get", c.table, "-o", written}, c.extra)), 0);
    EXPECT_TOOL_STATUS(
        RunTool(Args({"--scale", sim.Address(), "put", c.table, written, "--clear"}, c.extra)), 0);
    const ToolResult again =
        RunTool(Args({"--scale", sim.Address(), "--format", "json", "get", c.table}, c.extra));
    // Compares whole records, including columns no case lists, after two further trips through the
    // scale.
    EXPECT_EQ(ParseJson(again), first);
  }
}

TEST_F(CliTables, PrintFormatsTravelWithTheirItemsAsJsonAndAsTwoCsvFiles) {
  const std::string json = dir.Path("formats.json");
  WriteFile(json, R"([{"Number":4,"Name":"Shelf","Param2":41,"TextA1":"top","Items":[
                       {"Value1":1,"Value12":51},{"Value1":2}]},
                      {"Number":6,"Name":"Bare"}])");
  EXPECT_TOOL_STATUS(RunTool({"--scale", sim.Address(), "put", "printformat", json}), 0);
  const ToolResult got =
      RunTool({"--scale", sim.Address(), "--format", "json", "get", "printformat"});
  EXPECT_TOOL_STATUS(got, 0);
  const Json formats = ParseJson(got);
  ASSERT_EQ(formats.size(), 2u) << got.out;
  EXPECT_EQ(formats[0]["Name"], "Shelf");
  EXPECT_EQ(formats[0]["Param2"], 41);
  EXPECT_EQ(formats[0]["Param1"], 1);  // the Init default of a column not given
  ASSERT_EQ(formats[0]["Items"].size(), 2u);
  EXPECT_EQ(formats[0]["Items"][0]["Value12"], 51);
  // The second item gave no Value12, so 50 is filled in, next to the 51 sent with the first.
  EXPECT_EQ(formats[0]["Items"][1]["Value12"], 50);
  EXPECT_TRUE(formats[1]["Items"].empty());

  // The closing slash makes this a folder, which the get creates; it writes the formats and their
  // items there as two files.
  const std::string folder = dir.Path("pf") + "/";
  EXPECT_TOOL_STATUS(RunTool({"--scale", sim.Address(), "get", "printformat", "-o", folder}), 0);
  // Both files are needed to rebuild the nesting: two items must return to Shelf and none to Bare.
  EXPECT_TOOL_STATUS(RunTool({"--scale", sim.Address(), "put", "printformat",
                              folder + "formats.csv", "--items", folder + "items.csv", "--clear"}),
                     0);
  EXPECT_EQ(
      ParseJson(RunTool({"--scale", sim.Address(), "--format", "json", "get", "printformat"})),
      formats);
}

TEST(CliReports, ReportsAreReadAndClearedWithTheirHeaderOnEveryLine) {
  TempDir dir;
  const std::string state = dir.Path("scale.state");
  // One REP header with two RES lines below it. The header's 24 is read as the year 2024 and its
  // seventh value, 7, as the report number; "1999,2" means 1999 with two decimals, hence 19.99.
  WriteFile(state, "ECS\tVER\t100\t\r\n"
                   "DWL\tREP\t\r\nREP\t24\t1\t2\t3\t4\t5\t7\t0\t0\t\r\nRES\t1\t1999,2\t\r\n"
                   "RES\t2\t5,1\t\r\nREE\t\r\nEND\tREP\t\r\nEND\tECS\t\r\n");
  SimProcess sim({"--state", state});
  const ToolResult got =
      RunTool({"--scale", sim.Address(), "--format", "json", "get", "report", "--and-clear"});
  EXPECT_TOOL_STATUS(got, 0);
  const Json reports = ParseJson(got);
  ASSERT_EQ(reports.size(), 2u) << got.out;
  // Two RES lines give two rows, and the single header's values must be repeated in both.
  for (const auto &r : reports) {
    EXPECT_EQ(r["Year"], 2024);
    EXPECT_EQ(r["ReportNumber"], 7);
  }
  EXPECT_EQ(reports[0]["Detail2"], 19.99);
  EXPECT_EQ(reports[1]["Detail1"], 2);
  // An empty array from a plain second get shows that the first one really cleared the reports
  // after reading them.
  EXPECT_EQ(ParseJson(RunTool({"--scale", sim.Address(), "--format", "json", "get", "report"})),
            Json::array());
}

}  // namespace
}  // namespace vantrel::test
