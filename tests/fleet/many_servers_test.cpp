// Many vantrel-fleet servers on one PostgreSQL, each on a host of its own:
// three network namespaces, each joined to the test's namespace by one link
// to the database (10.29.H.1) and one to the simulated scales
// (10.31.0.1, through 10.30.H.1). The scales' log says which host each
// connection came from (10.30.H.2), so overlapping connections and
// connections outside a server's groups show there.
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "fleet_sim_fixture.h"
#include "host_namespace.h"
#include "netns.h"
#include "serve_process.h"
#include "sim_files.h"
#include "store/postgres_database.h"
#include "tool_run.h"

namespace vantrel::fleet {
namespace {

using test::HostNamespace;
using test::PgCluster;
using test::ServeProcess;
using test::SimProcess;

constexpr const char *kScales = "10.31.0.1";
constexpr int kScaleCount = 60;
constexpr int kRecords = 20;

// What the scales' log says, connection by connection.
struct SimLog {
  struct Connection {
    int host = 0;  // 1 to 3; 0: the test itself
    int plu = 0;   // PLU record lines received
  };
  std::map<int, std::vector<Connection>> scales;  // by scale number, in order
  std::vector<std::string> overlaps;              // two hosts on one scale at once
};

SimLog ReadSimLog(const std::string &path) {
  SimLog log;
  std::map<int, std::map<int, std::size_t>> open;  // scale, connection: index in scales
  std::istringstream lines(test::ReadFile(path));
  static const std::regex who(R"(^scale (\d+) conn (\d+) (.) (.*)$)");
  static const std::regex from(R"(connected from 10\.30\.(\d+)\.2:\d+)");
  std::string line;
  std::smatch m, f;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, m, who)) continue;
    const int scale = std::stoi(m[1]), conn = std::stoi(m[2]);
    const std::string text = m[4];
    auto &connections = log.scales[scale];
    if (m[3] == "-" && text.rfind("connected from ", 0) == 0) {
      const int host = std::regex_search(text, f, from) ? std::stoi(f[1]) : 0;
      for (const auto &[other, at] : open[scale]) {
        if (connections[at].host != host) {
          log.overlaps.push_back("scale " + std::to_string(scale) + ": hosts " +
                                 std::to_string(connections[at].host) + " and " +
                                 std::to_string(host));
        }
      }
      open[scale][conn] = connections.size();
      connections.push_back({host, 0});
    } else if (m[3] == "-" && text == "closed") {
      open[scale].erase(conn);
    } else if (m[3] == "<" && text.rfind("PLU\\t", 0) == 0 && open[scale].count(conn)) {
      ++connections[open[scale][conn]].plu;
    }
  }
  return log;
}

// The chain: the database, three hosts, sixty scales (the first forty in
// group east, the rest in west), each answering its first read on a
// connection 600 ms late so that a sync lasts long enough to be caught in
// the middle.
class Chain {
 public:
  Chain() {
    for (int h = 1; h <= 3; ++h) {
      auto host = std::make_unique<HostNamespace>();
      const std::string n = std::to_string(h);
      host->Link("db" + n, "10.29." + n + ".2", "10.29." + n + ".1");
      host->Link("sc" + n, "10.30." + n + ".2", "10.30." + n + ".1");
      host->Route(std::string(kScales) + "/32", "10.30." + n + ".1");
      hosts_.push_back(std::move(host));
    }
    PgCluster::Options options;
    options.listen = {"127.0.0.1", "10.29.1.1", "10.29.2.1", "10.29.3.1"};
    options.clients = {"10.29.0.0/16"};
    pg_ = PgCluster::Start(options, failed_);
    if (!pg_) return;
    pg_->Init();
    sims_ = std::make_unique<SimProcess>(std::vector<std::string>{
        "--count", std::to_string(kScaleCount), "--listen", std::string(kScales) + ":0", "--log",
        folder_.Path("sim.log"), "--late-ms", "600"});
    std::string csv = "name,address,groups,timeout\n";
    for (int i = 0; i < kScaleCount; ++i) {
      csv.append(ScaleName(i)).append(",").append(sims_->Address(static_cast<std::size_t>(i)));
      csv.append(i < 40 ? ",east" : ",west").append(",1500\n");
    }
    test::ToolResult added = Fleet({"scale", "import", folder_.Write("scales.csv", csv)});
    if (added.status != 0) failed_ = "scale import: " + added.err;
  }

  const std::string &Failed() const { return failed_; }
  // Appended: GCC 12 at -O3 takes "s" + std::string for an overlapping copy.
  static std::string ScaleName(int i) { return std::string("s").append(std::to_string(100 + i)); }

  test::ToolResult Fleet(std::vector<std::string> args) {
    args.insert(args.begin(), {"--db", pg_->ServerUrl()});
    return test::RunTool(args);
  }

  // A server on host h; its connection to the database gives up within
  // seconds when the link is gone.
  ServeProcess &Serve(int h, std::vector<std::string> extra = {}, int concurrency = 6) {
    const std::string n = std::to_string(h);
    std::vector<std::string> args = {
        "--db",
        pg_->ServerUrl("10.29." + n + ".1") +
            "?tcp_user_timeout=2000&keepalives_idle=1&keepalives_interval=1"
            "&keepalives_count=2&connect_timeout=2",
        "serve",
        "--name",
        "host-" + n,
        "--concurrency",
        std::to_string(concurrency),
        "--lease",
        "3s",
        "--retry-min",
        "200ms",
        "--retry-max",
        "400ms",
        "--verify-every",
        "never"};
    args.insert(args.end(), extra.begin(), extra.end());
    servers_[h] = std::make_unique<ServeProcess>(hosts_[h - 1]->Enter(), args,
                                                 folder_.Path("serve" + n + ".out"));
    return *servers_[h];
  }
  ServeProcess &Server(int h) { return *servers_.at(h); }

  void StageBatch() {
    std::string csv = "Number,Name,Price\n";
    for (int n = 1; n <= kRecords; ++n)
      csv += std::to_string(n) + ",Item " + std::to_string(n) + ",1.25\n";
    ASSERT_EQ(Fleet({"stage", "plu", folder_.Write("items.csv", csv)}).status, 0);
  }

  // Rows of a query the test's superuser runs.
  std::vector<DbRow> Query(const std::string &sql) {
    return PostgresDatabase(pg_->AdminUrl()).Query(sql);
  }
  int64_t Count(const std::string &sql) { return Query(sql).at(0).at(0).Int(); }
  // Every scale holds the latest batch, and the database knows it.
  bool AllConfirmed() {
    return Count("SELECT COUNT(*) FROM fleet.held WHERE table_name = 'plu' AND "
                 "activation = (SELECT MAX(activation) FROM fleet.batches)") == kScaleCount;
  }
  // The audit as people read it: every scale and key once.
  std::map<std::string, int> AuditChanges() {
    test::ToolResult audit = Fleet({"audit", "--since", "2000-01-01", "--format", "csv"});
    EXPECT_EQ(audit.status, 0) << audit.err;
    std::map<std::string, int> seen;
    std::istringstream lines(audit.out);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      const auto a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1),
                 d = line.find(',', c + 1);
      ++seen[line.substr(a + 1, b - a - 1) + "/" + line.substr(c + 1, d - c - 1)];
    }
    return seen;
  }
  SimLog Log() { return ReadSimLog(folder_.Path("sim.log")); }

 private:
  test::ScratchFolder folder_;
  std::vector<std::unique_ptr<HostNamespace>> hosts_;
  std::unique_ptr<PgCluster> pg_;
  std::unique_ptr<SimProcess> sims_;
  std::map<int, std::unique_ptr<ServeProcess>> servers_;  // stopped before the hosts go
  std::string failed_;
};

#define CHAIN_OR_SKIP(chain)                                                       \
  std::string why_;                                                                \
  if (geteuid() != 0) GTEST_SKIP() << "the hosts' namespaces and links need root"; \
  if (!PgCluster::Available(why_)) GTEST_SKIP() << why_;                           \
  Chain chain;                                                                     \
  ASSERT_TRUE(chain.Failed().empty()) << chain.Failed()

void ExpectEachChangeOnce(Chain &chain) {
  const auto changes = chain.AuditChanges();
  EXPECT_EQ(changes.size(), static_cast<std::size_t>(kScaleCount * kRecords));
  for (const auto &[what, n] : changes) EXPECT_EQ(n, 1) << what;
}

TEST(ManyServers, ThreeServersShareTheScalesOneAtATimeAndOneKeepsToItsGroup) {
  VANTREL_TEST_IN_PRIVATE_NETNS({kScales});
  CHAIN_OR_SKIP(chain);
  for (int h = 1; h <= 3; ++h) {
    ServeProcess &s = chain.Serve(
        h, h == 3 ? std::vector<std::string>{"--groups", "west"} : std::vector<std::string>{});
    ASSERT_TRUE(s.Serving()) << s.Output();
  }
  chain.StageBatch();
  ASSERT_TRUE(Eventually([&] { return chain.AllConfirmed(); }, 60000)) << chain.Server(1).Output();
  for (int h = 1; h <= 3; ++h)
    EXPECT_EQ(chain.Server(h).Stop(SIGTERM), 0) << chain.Server(h).Output();

  const SimLog log = chain.Log();
  EXPECT_TRUE(log.overlaps.empty()) << ::testing::PrintToString(log.overlaps);
  std::map<int, int> byHost;
  for (const auto &[scale, connections] : log.scales) {
    int got = 0;
    for (const SimLog::Connection &c : connections) {
      got += c.plu > 0;
      ++byHost[c.host];
      EXPECT_TRUE(c.host != 3 || scale > 40)
          << "host 3 (west only) connected to scale " << scale << " of east";
    }
    EXPECT_EQ(got, 1) << "scale " << scale << " was sent the batch " << got << " times";
  }
  EXPECT_EQ(log.scales.size(), static_cast<std::size_t>(kScaleCount));
  for (int h = 1; h <= 3; ++h) EXPECT_GT(byHost[h], 0) << "host " << h << " drove no scale";
  ExpectEachChangeOnce(chain);
}

TEST(ManyServers, AServerKilledInTheMiddleHasItsScalesTakenOverWithinTheLease) {
  VANTREL_TEST_IN_PRIVATE_NETNS({kScales});
  CHAIN_OR_SKIP(chain);
  // Workers enough that the others are free when the killed one's leases
  // run out: what is measured is the lease, not a queue.
  for (int h = 1; h <= 3; ++h)
    ASSERT_TRUE(chain.Serve(h, {}, 25).Serving()) << chain.Server(h).Output();
  chain.StageBatch();
  ASSERT_TRUE(Eventually([&] {
    return chain.Count(
               "SELECT COUNT(*) FROM fleet.sync_attempts WHERE server = 'host-1' AND result = 'running'") >
           0;
  }));
  EXPECT_EQ(chain.Server(1).Stop(SIGKILL), 128 + SIGKILL);
  const int64_t killedAt = NowMs();
  // The scales it was syncing, and when their leases run out (the test
  // and the database share this machine's clock).
  std::map<std::string, int64_t> inFlight;
  for (const DbRow &r :
       chain.Query("SELECT a.scale_name, l.expires_at FROM fleet.sync_attempts a "
                   "JOIN fleet.scales s ON s.name = a.scale_name "
                   "JOIN fleet.scale_leases l ON l.scale_id = s.id "
                   "WHERE a.server = 'host-1' AND a.result = 'running' AND l.holder = 'host-1'")) {
    inFlight[r[0].Text()] = r[1].Int();
  }
  ASSERT_FALSE(inFlight.empty()) << "host 1 finished before the kill";
  ASSERT_TRUE(Eventually([&] { return chain.AllConfirmed(); }, 60000)) << chain.Server(2).Output();
  for (const auto &[scale, expiry] : inFlight) {
    const auto rows =
        chain.Query("SELECT MIN(started_at) FROM fleet.sync_attempts WHERE scale_name = '" + scale +
                    "' AND server <> 'host-1'");
    ASSERT_FALSE(rows.at(0).at(0).IsNull()) << scale << " was not taken over";
    // The lease is 3 s, renewed every 0.75 s: it ran out at most 3 s after
    // the kill, and another server took the scale then (a second more
    // for a busy machine).
    EXPECT_LE(expiry - killedAt, 3000) << scale;
    EXPECT_LE(rows[0][0].Int() - expiry, 1000) << scale;
    // An attempt's start is the time of the look that claimed it, a moment
    // before the claim itself.
    EXPECT_GE(rows[0][0].Int(), expiry - 20) << scale << " was taken before its lease ran out";
    EXPECT_EQ(chain.Count("SELECT COUNT(*) FROM fleet.sync_attempts WHERE scale_name = '" + scale +
                          "' AND server = 'host-1' AND result = 'interrupted'"),
              1)
        << scale;
  }
  for (int h = 2; h <= 3; ++h) EXPECT_EQ(chain.Server(h).Stop(SIGTERM), 0);
  EXPECT_TRUE(chain.Log().overlaps.empty()) << ::testing::PrintToString(chain.Log().overlaps);
  ExpectEachChangeOnce(chain);
}

TEST(ManyServers, AServerCutOffFromTheDatabaseStopsAndDoesNotWriteOverTheOthersWhenItComesBack) {
  VANTREL_TEST_IN_PRIVATE_NETNS({kScales});
  CHAIN_OR_SKIP(chain);
  for (int h = 1; h <= 3; ++h) ASSERT_TRUE(chain.Serve(h).Serving()) << chain.Server(h).Output();
  chain.StageBatch();
  ASSERT_TRUE(Eventually([&] {
    return chain.Count(
               "SELECT COUNT(*) FROM fleet.sync_attempts WHERE server = 'host-3' AND result = 'running'") >
           0;
  }));
  HostNamespace::SetLink("db3", false);
  const int64_t cutAt = NowMs();
  ASSERT_TRUE(Eventually([&] { return chain.AllConfirmed(); }, 60000)) << chain.Server(1).Output();
  // Host 3 stopped touching scales once its lease was gone by its own
  // reckoning (3 s less a margin), whatever it was doing.
  const SimLog during = chain.Log();
  EXPECT_TRUE(during.overlaps.empty()) << ::testing::PrintToString(during.overlaps);

  HostNamespace::SetLink("db3", true);
  const int64_t backAt = NowMs();
  ASSERT_TRUE(Eventually(
      [&] {
        return chain.Count(
                   "SELECT COUNT(*) FROM fleet.fleet_servers WHERE name = 'host-3' AND seen_at > " +
                   std::to_string(backAt)) > 0;
      },
      30000))
      << "host 3 did not come back: " << chain.Server(3).Output();
  EXPECT_TRUE(chain.Server(3).Running()) << chain.Server(3).Output();
  // What it finished while cut off is not written: another server has the
  // scale by then, and its result stands.
  EXPECT_EQ(
      chain.Count(
          "SELECT COUNT(*) FROM fleet.audit a JOIN fleet.sync_attempts s ON s.id = a.attempt_id "
          "WHERE s.server = 'host-3' AND a.at > " +
          std::to_string(cutAt)),
      0);
  EXPECT_EQ(
      chain.Count(
          "SELECT COUNT(*) FROM fleet.sync_attempts WHERE server = 'host-3' AND started_at > " +
          std::to_string(cutAt)),
      0);
  EXPECT_TRUE(chain.AllConfirmed());
  for (int h = 1; h <= 3; ++h)
    EXPECT_EQ(chain.Server(h).Stop(SIGTERM), 0) << chain.Server(h).Output();
  EXPECT_TRUE(chain.Log().overlaps.empty()) << ::testing::PrintToString(chain.Log().overlaps);
  ExpectEachChangeOnce(chain);
}

}  // namespace
}  // namespace vantrel::fleet
