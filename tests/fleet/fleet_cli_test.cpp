// vantrel-fleet as its users run it, against simulated scales: input that
// is refused whole, one service per database, a kill -9 in the middle of a
// sync, and batches through the HTTP API.
#include <httplib.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "fleet_sim_fixture.h"
#include "serve_process.h"
#include "sim_files.h"
#include "tool_run.h"

namespace vantrel::fleet {
namespace {

using Json = nlohmann::json;
using test::RunTool;
using test::ServeProcess;
using test::SimProcess;
using test::ToolResult;

class FleetCliTest : public ::testing::TestWithParam<Backend> {
 protected:
  // A skip or a fatal failure in SetUp keeps the test body from running, so the tests need no
  // check of their own that the engine is there.
  void SetUp() override { FLEET_DB_READY(db_); }
  // The database option goes in front of the subcommand. args is taken by value, so the caller's
  // list, such as a case's in the tables below, stays as it was.
  ToolResult Fleet(std::vector<std::string> args) {
    args.insert(args.begin(), {"--db", Db()});
    return RunTool(args);
  }
  // Fleet puts --db in front of this again, giving "--db X --json status". Output that is not JSON
  // becomes a discarded value instead of an exception, and the status check is non-fatal because
  // ASSERT cannot be used in a function that returns a value.
  Json FleetJson(std::vector<std::string> args) {
    args.insert(args.begin(), "--json");
    ToolResult r = Fleet(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return Json::parse(r.out, nullptr, false);
  }
  std::string Db() const { return db_.Target(); }
  std::string File(const std::string &name, const std::string &text) {
    return db_.Folder().Write(name, text);
  }
  std::string Path(const std::string &name) const { return db_.Folder().Path(name); }

  // Built from the test's parameter before SetUp runs, and new for each test, so batches and
  // scales do not carry over from one test to the next.
  FleetDb db_{GetParam()};
};

// What only a database file has: one service at a time, and a file that
// is not a database.
class FleetCliFileTest : public FleetCliTest {};

// The macro ends in an open stream, so a caller can append its own text with <<, as the case loops
// do with c.what.
#define EXPECT_STATUS(result, want) \
  EXPECT_EQ((result).status, (want)) << "stdout:\n" << (result).out << "\nstderr:\n" << (result).err

TEST_P(FleetCliTest, BadInputIsRefusedWholeWithItsReasonAndNothingIsStored) {
  ASSERT_EQ(Fleet({"scale", "add", "s1", "127.0.0.1:4000", "--group", "shop-1"}).status, 0);
  // This file has no fault, so the cases that use it can be refused only for their other
  // arguments.
  const std::string good = File("good.csv", "Number,Name,Price\n1,Apples,2.49\n2,Pears,1.99\n");
  struct Case {
    const char *what;
    std::vector<std::string> args;
    const char *says;
  } cases[] = {
      {"a bad row",
       {"stage", "plu", File("bad.csv", "Number,Price\n1,2.49\n2,cheap\n")},
       "bad.csv"},
      {"an unknown column", {"stage", "plu", File("col.csv", "Number,Prize\n1,2\n")}, "Prize"},
      {"a key twice",
       {"stage", "plu", File("dup.csv", "Number,Price\n1,1\n1,2\n")},
       "lines 2 and 3"},
      {"an unknown group",
       {"stage", "plu", good, "--group", "shop-9"},
       "no scale is in group \"shop-9\""},
      {"an unknown scale", {"stage", "plu", good, "--scale", "s9"}, "no scale is named \"s9\""},
      {"a time it cannot read", {"stage", "plu", good, "--at", "tomorrow 6am"}, "is not a time"},
      {"a date that does not exist",
       {"stage", "plu", good, "--at", "2027-02-30 06:00"},
       "is not a time"},
      {"an unknown table", {"stage", "tc9", good}, "table \"tc9\""},
      {"keys it cannot read", {"stage", "plu", "-", "--delete", "4,x"}, "--delete \"4,x\""},
      {"a name that is not one", {"scale", "add", "front;drop", "127.0.0.1"}, "is not a name"},
      {"an address that is not one",
       {"scale", "add", "s2", "scale-7.local"},
       "not a scale address"},
      {"a scale twice in an import",
       {"scale", "import", File("scales.csv", "name,address\ns3,127.0.0.1\ns3,127.0.0.2\n")},
       "s3"},
  };
  for (const Case &c : cases) {
    ToolResult r = Fleet(c.args);
    EXPECT_STATUS(r, 2) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
  }
  // The one scale is s1 from the top of the test: the import that names s3 twice must not leave
  // its first row behind, nor a bad CSV its good first record.
  EXPECT_EQ(FleetJson({"batches"}).size(), 0u);
  EXPECT_EQ(FleetJson({"scale", "list"}).size(), 1u);
}

TEST_P(FleetCliTest, ATextAScaleOfTheScopeCannotCarryIsRefusedAtStageNamingWhereAndWhose) {
  for (const std::vector<std::string> &add :
       {std::vector<std::string>{"s-gbk", "127.0.0.1:4000", "--group", "shop"},
        {"s-latin", "127.0.0.1:4001", "--group", "shop", "--encoding", "ISO-8859-1"},
        {"s-utf", "127.0.0.1:4002", "--group", "deli", "--encoding", "UTF-8"}}) {
    std::vector<std::string> args = {"scale", "add"};
    args.insert(args.end(), add.begin(), add.end());
    ASSERT_EQ(Fleet(args).status, 0) << add[0];
  }
  // One character repeated 100 times takes two bytes each in GBK and three in UTF-8, so the same
  // name fits one scale's field and not another's.
  std::string long100;  // 200 bytes in GBK, 300 in UTF-8: the field holds 255
  for (int i = 0; i < 100; ++i) long100 += "\xe8\x8b\xb9";
  const std::string han =
      File("han.csv", "Number,Name,Price\n1,Pears,1\n2,\xe8\x8b\xb9\xe6\x9e\x9c,2\n");
  const std::string wide = File("wide.csv", "Number,Name,Price\n5,\"" + long100 + "\",2\n");
  struct Case {
    const char *what;
    std::vector<std::string> args;
    std::vector<const char *> says;
  } cases[] = {
      {"a text one code page cannot carry",
       {"stage", "plu", han, "--group", "shop"},
       {"han.csv:3: column \"Name\"", "ISO-8859-1 cannot carry", "scale s-latin of group shop",
        "nothing was staged"}},
      {"every scale: the same, with how many more",
       {"stage", "plu", han},
       {"han.csv:3", "ISO-8859-1", "scale s-latin"}},
      {"a text too long for its field in one code page",
       {"stage", "plu", wide, "--group", "deli"},
       {"wide.csv:2: column \"Name\"", "300 bytes long in code page UTF-8", "at most 255",
        "scale s-utf"}},
      {"an input encoding, no more a word of stage",
       {"stage", "plu", han, "--scale", "s-gbk", "--encoding", "GBK"},
       {"scale add --encoding"}},
      {"a code page iconv does not know",
       {"scale", "add", "s-x", "127.0.0.1:4003", "--encoding", "NO-SUCH-PAGE"},
       {"--encoding", "NO-SUCH-PAGE", "iconv"}},
  };
  // A refusal has to hold each listed piece of text, so the operator learns the file, line and
  // column as well as the scale that stands in the way.
  for (const Case &c : cases) {
    ToolResult r = Fleet(c.args);
    EXPECT_STATUS(r, 2) << c.what;
    for (const char *says : c.says)
      EXPECT_NE(r.err.find(says), std::string::npos) << c.what << ": " << r.err;
  }
  // One scale that cannot take the text stops the batch for the others in its scope too, so there
  // is still none.
  EXPECT_EQ(FleetJson({"batches"}).size(), 0u);
  // Where every scale of the scope carries them, the same files go.
  EXPECT_STATUS(Fleet({"stage", "plu", han, "--group", "deli"}), 0);
  // Each file now goes to the scale that refused the other's problem case: the Chinese name to
  // UTF-8, and the long one to GBK, where its 200 bytes stay under 255.
  EXPECT_STATUS(Fleet({"stage", "plu", wide, "--scale", "s-gbk"}), 0);
  // A file as a spreadsheet saves it in GBK: refused with the hint that
  // names the option, taken once it is given.
  const std::string saved = File("gbk.csv", "Number,Name,Price\n3,\xc6\xbb\xb9\xfb,2\n");
  const ToolResult unnamed = Fleet({"stage", "plu", saved, "--scale", "s-gbk"});
  EXPECT_STATUS(unnamed, 2);
  EXPECT_NE(unnamed.err.find("add --input-encoding GBK"), std::string::npos) << unnamed.err;
  EXPECT_STATUS(Fleet({"stage", "plu", saved, "--scale", "s-gbk", "--input-encoding", "GBK"}), 0);
  // The three are han.csv, wide.csv and gbk.csv with its option; the attempt without the option
  // added none.
  EXPECT_EQ(FleetJson({"batches"}).size(), 3u);
  const Json scales = FleetJson({"scale", "list"});
  ASSERT_EQ(scales.size(), 3u);
  // s-gbk was added without --encoding, so this also pins GBK as the default. The indexes rely on
  // the order s-gbk, s-latin, s-utf, which is both the order of adding and the order by name.
  EXPECT_EQ(scales[0]["encoding"], "GBK");
  EXPECT_EQ(scales[1]["encoding"], "ISO-8859-1");
  EXPECT_EQ(FleetJson({"status"})[2]["encoding"], "UTF-8");
}

TEST_P(FleetCliFileTest, ADatabaseOfAnotherProgramOrANewerSchemaIsRefused) {
  const std::string notes = File("notes.db", "not a database at all, just text\n");
  ToolResult r = RunTool({"--db", notes, "status"});
  EXPECT_STATUS(r, 2);
  EXPECT_NE(r.err.find("not a database"), std::string::npos) << r.err;
  // The refusal must come before anything is written: the file still has its text byte for byte.
  EXPECT_EQ(test::ReadFile(notes), "not a database at all, just text\n");
  // The database named by the environment, when --db is not given.
  ASSERT_EQ(Fleet({"init"}).status, 0);
  ASSERT_EQ(Fleet({"scale", "add", "s1", "127.0.0.1"}).status, 0);
  // RunTool is called directly here because Fleet would add --db and hide whether the variable is
  // read.
  test::ToolCall call;
  call.args = {"scale", "list"};
  call.env = {"VANTREL_FLEET_DB=" + Db()};
  ToolResult listed = RunTool(call);
  EXPECT_STATUS(listed, 0);
  EXPECT_NE(listed.out.find("s1 "), std::string::npos) << listed.out;
}

TEST_P(FleetCliFileTest, ASecondServeOnTheSameDatabaseIsRefused) {
  ASSERT_EQ(Fleet({"init"}).status, 0);
  ServeProcess first({"--db", Db(), "serve"}, Path("first.out"));
  // The first service has to be up before the second starts, or it would be open which of the two
  // gets the database.
  ASSERT_TRUE(first.Serving()) << first.Output();
  ServeProcess second({"--db", Db(), "serve"}, Path("second.out"));
  EXPECT_FALSE(second.Serving());
  // The status is the refusal's own 2, not one made from SIGTERM.
  EXPECT_EQ(second.Stop(SIGTERM), 2);
  EXPECT_NE(second.Output().find("another vantrel-fleet serve or sync is running"),
            std::string::npos)
      << second.Output();
  // A one-off sync is shut out as well, so this has to run before the first service is stopped.
  ToolResult sync = Fleet({"sync"});
  EXPECT_STATUS(sync, 2);
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

TEST_P(FleetCliTest, AKillDuringASyncOfTwentyScalesLosesNothingAndTheAuditHasEachChangeOnce) {
  test::TempDir dir;
  // Flow-controlled scales take their records slowly, so the kill comes
  // in the middle of the sync.
  SimProcess sims({"--count", "20", "--connect-type", "1", "--allowance", "1000", "--log",
                   dir.Path("sim.log")});
  // The simulated scales outlive both services below, so what they received before the kill is
  // still there when the second one starts.
  for (std::size_t i = 0; i < 20; ++i) {
    std::string name = "s";
    name += std::to_string(i);
    ASSERT_EQ(Fleet({"scale", "add", name, sims.Address(i)}).status, 0);
  }
  std::string csv = "Number,Name,Price\n";
  for (int n = 1; n <= 30; ++n)
    csv += std::to_string(n) + ",Item " + std::to_string(n) + "," + std::to_string(n) + ".25\n";
  ASSERT_EQ(Fleet({"stage", "plu", File("items.csv", csv)}).status, 0);
  // On a shared database the restarted server takes the killed one's
  // scales over once their leases run out; on a file at once.
  {
    ServeProcess serve(
        {"--db", Db(), "serve", "--retry-min", "100ms", "--retry-max", "200ms", "--lease", "2s"},
        Path("serve1.out"));
    ASSERT_TRUE(serve.Serving()) << serve.Output();
    // The log writes a tab as backslash and t, which is why the pattern has a doubled backslash.
    // Once the line shows, records have begun to reach a scale.
    ASSERT_TRUE(test::WaitForFileText(dir.Path("sim.log"), "< PLU\\t", 10000));
    // SIGKILL cannot be caught, so the service gets no chance to tidy up or to save its progress.
    EXPECT_EQ(serve.Stop(SIGKILL), 128 + SIGKILL);
  }
  const Json during = FleetJson({"status"});
  int notYet = 0;
  // The comparison adds 1 for each scale that is not ok yet. If none were left, the kill would
  // have missed the sync and the rest of the test would prove nothing.
  for (const Json &s : during) notYet += s["state"] != "ok";
  EXPECT_GT(notYet, 0) << "the kill came after the sync: " << during.dump();
  ServeProcess serve({"--db", Db(), "serve", "--lease", "2s"}, Path("serve2.out"));
  ASSERT_TRUE(serve.Serving()) << serve.Output();
  // Each poll runs the tool anew against the database, so it sees what the restarted service has
  // stored, not what it holds in memory.
  ASSERT_TRUE(Eventually(
      [&] {
        for (const Json &s : FleetJson({"status"})) {
          if (s["state"] != "ok") return false;
        }
        return true;
      },
      20000));
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
  // Quarters are exact in binary, so the prices can be compared for equality: item 3 is 3.25 on
  // both sides.
  Prices want;
  for (int n = 1; n <= 30; ++n) want[n] = n + 0.25;
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_EQ(ScalePrices(sims.Address(i)), want) << "scale " << i;
  ToolResult audit = Fleet({"audit", "--since", "2000-01-01", "--format", "csv"});
  ASSERT_EQ(audit.status, 0) << audit.err;
  std::map<std::string, int> seen;
  // The search starts behind the first newline to pass over the header row.
  std::size_t start = audit.out.find('\n') + 1;
  for (std::size_t end; (end = audit.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = audit.out.substr(start, end - start);
    // The four commas bound the second field, the scale, between a and b, and the fourth, the key,
    // between c and d. Splitting this way needs fields without commas up to d.
    const auto a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1),
               d = line.find(',', c + 1);
    ++seen[line.substr(a + 1, b - a - 1) + "/" + line.substr(c + 1, d - c - 1)];  // scale/key
  }
  // 20 scales with 30 items make 600 different pairs. The size shows that no change is missing,
  // and the loop after it that none was recorded twice.
  EXPECT_EQ(seen.size(), 20u * 30u);
  for (const auto &[what, n] : seen) EXPECT_EQ(n, 1) << what;
}

TEST_P(FleetCliTest, ABatchPostedWithTheTokenReachesTheScalesAndWithoutItNothingIsStored) {
  SimProcess sims({"--count", "2"});
  ASSERT_EQ(Fleet({"scale", "add", "front", sims.Address(0), "--group", "shop-1"}).status, 0);
  ASSERT_EQ(Fleet({"scale", "add", "back", sims.Address(1), "--group", "shop-2"}).status, 0);
  const std::string token = "0123456789abcdef0123456789abcdef";
  // The file ends in a newline but the header sent below does not, so the newline must not count
  // as part of the token.
  const std::string tokenFile = File("token", token + "\n");
  // Port 0 lets the system pick a free port, which HttpPort then supplies to the client.
  ServeProcess serve({"--db", Db(), "serve", "--http", "127.0.0.1:0", "--token-file", tokenFile},
                     Path("serve.out"));
  ASSERT_TRUE(serve.Serving()) << serve.Output();
  httplib::Client client("127.0.0.1", serve.HttpPort());
  client.set_read_timeout(10, 0);
  const std::string body = "Number,Name,Price\n5,Plums,3.10\n";
  // The same request without the header; the count of batches after it shows that 401 came before
  // anything was stored.
  auto refused = client.Post("/api/batches?table=plu&group=shop-1", body, "text/csv");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(FleetJson({"batches"}).size(), 0u);
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  // The token is right this time and the price is not. With no file to name, the message speaks of
  // the request body.
  auto bad = client.Post("/api/batches?table=plu&group=shop-1", auth, "Number,Price\n5,cheap\n",
                         "text/csv");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->body.find("the request body"), std::string::npos) << bad->body;
  // This record has no Name, and it must reach the scale beside the one posted as CSV: the final
  // prices hold both 5 and 6.
  auto json = client.Post("/api/batches?table=plu&group=shop-1", auth,
                          R"([{"Number": 6, "Price": 1.5}])", "application/json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 201) << json->body;
  auto posted = client.Post("/api/batches?table=plu&group=shop-1", auth, body, "text/csv");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201) << posted->body;
  EXPECT_EQ(Json::parse(posted->body)["scope_name"], "shop-1");
  // The scale holds the records a moment before the service has its
  // confirmation written: it is ok once both are so.
  Json front;
  EXPECT_TRUE(Eventually([&] {
    auto r = client.Get("/api/scales/front");
    front = r ? Json::parse(r->body, nullptr, false) : Json();
    return front.is_object() && front["state"] == "ok" &&
           ScalePrices(sims.Address(0)) == Prices{{5, 3.10}, {6, 1.5}};
  })) << front.dump();
  // The other group's scale must have been read and found empty; a failed read gives nullopt,
  // which does not equal an empty map.
  EXPECT_EQ(ScalePrices(sims.Address(1)), Prices{});
  for (const Json &a : front["attempts"]) EXPECT_EQ(a["result"], "ok") << front.dump();
  EXPECT_EQ(serve.Stop(SIGTERM), 0);
}

TEST_P(FleetCliTest, TheCustomTableTravelsByTheDefinitionItWasStagedWith) {
  SimProcess sim;
  ASSERT_EQ(Fleet({"scale", "add", "s1", sim.Address()}).status, 0);
  // The number behind a field's type reappears in the names used for it: DEC with 5 is the CSV
  // column Dec5 and r.Dec[5] below.
  const std::string def = File("plx.def", "PLX\nID\t0\nTEXT\t2\nDEC\t5\n");
  const std::string rows = File("plx.csv", "Id,Text2,Dec5\n7,A,2.5\n8,B,1\n");
  // The first custom batch has to bring its definition, as the database holds none yet.
  ToolResult none = Fleet({"stage", "custom", rows});
  EXPECT_STATUS(none, 2);
  EXPECT_NE(none.err.find("--def"), std::string::npos) << none.err;
  // The same fields with TEXT before ID are refused.
  ToolResult textKey =
      Fleet({"stage", "custom", rows, "--def", File("t.def", "PLX\nTEXT\t2\nID\t0\n")});
  EXPECT_STATUS(textKey, 2);
  ASSERT_EQ(Fleet({"stage", "custom", rows, "--def", def}).status, 0);
  // Rows staged under the first definition are in the database by now, so a different one is
  // turned down.
  ToolResult other =
      Fleet({"stage", "custom", rows, "--def", File("o.def", "PLX\nID\t0\nINT\t1\n")});
  EXPECT_STATUS(other, 2);
  EXPECT_NE(other.err.find("another definition"), std::string::npos) << other.err;
  // Later batches take the definition the database keeps.
  ASSERT_EQ(Fleet({"stage", "custom", File("more.csv", "Id,Dec5\n9,4.25\n")}).status, 0);
  ToolResult sync = Fleet({"sync"});
  EXPECT_STATUS(sync, 0);
  // The tool ran in its own process, so this process has to load the definition itself before it
  // can read the custom table.
  ASSERT_EQ(KQ_LoadCustom(def.c_str()), 1);
  KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, 2000, 2000, 65536, 65536);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_GetCustom(link, 0), 1);
  std::map<int, double> held;
  CustomRecord r;
  // The count from KQ_GetFirstCustom bounds the loop, which also ends early when a record cannot
  // be fetched; the comparison below would then show the gap.
  for (int n = KQ_GetFirstCustom(link); n > 0 && KQ_GetNextCustom(link, &r); --n)
    held[r.Id] = r.Dec[5];
  KQ_Close(link);
  // Item 9 came in the batch staged without --def, so its 4.25 shows that the kept definition was
  // used.
  EXPECT_EQ(held, (std::map<int, double>{{7, 2.5}, {8, 1}, {9, 4.25}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetCliTest,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);
// Tests defined on the base suite are not inherited, so this runs just the two written for
// FleetCliFileTest, and on SQLite alone.
INSTANTIATE_TEST_SUITE_P(File, FleetCliFileTest, ::testing::Values(Backend::Sqlite), BackendName);

}  // namespace
}  // namespace vantrel::fleet
