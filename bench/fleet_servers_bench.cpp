// Many vantrel-fleet servers on one PostgreSQL against one server: the
// scales of four regions, each region a host (network namespace) with its
// own simulated scales, one batch to every scale, until the database
// shows every scale confirmed. Each server, each region's simulator and
// PostgreSQL run on CPUs of their own (taskset), the same ones in both
// set-ups, so that the one server has what each of the four has. Then a
// region with two servers, one killed with kill -9 in the middle: how
// long its scales wait for the other.
//
//   scripts/netns.sh build-release/bench_fleet_servers [--scales 10000] [--records 1000]
//       [--concurrency 64] [--lease 10s] [--cpus 1,2,3,4:5,6,7,8:9,10] [--runs 1] [--quick]
//
// Needs root (namespaces, links) inside a private namespace: scripts/netns.sh
// makes one, and the benchmark makes one more of its own for its links.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host_namespace.h"
#include "pg_cluster.h"
#include "scratch_folder.h"
#include "plan/clock.h"
#include "serve_process.h"
#include "sim_process.h"
#include "store/fleet_store.h"
#include "store/postgres_database.h"
#include "store/record_pack.h"
#include "sync/code_page.h"
#include "vantrel/vantrel.h"

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRegions = 4;

struct Options {
  int scales = 10000;
  int records = 1000;
  int concurrency = 64;
  std::string lease = "10s";
  std::vector<std::string> serverCpus = {"1", "2", "3", "4"};
  std::vector<std::string> simCpus = {"5", "6", "7", "8"};
  std::string pgCpus = "9,10";
  int runs = 1;
} options;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::vector<std::string> Split(const std::string &text, char by) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  return parts;
}

std::vector<std::string> Pinned(const test::HostNamespace &host, const std::string &cpus) {
  std::vector<std::string> prefix = host.Enter();
  if (!cpus.empty()) prefix.insert(prefix.end(), {"taskset", "-c", cpus});
  return prefix;
}

std::string Region(int r) { return std::string("region-").append(std::to_string(r)); }

// CPU seconds a process has used, from /proc.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
    if (i == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Metrics {
  double roundTrips = 0;
  double attempts = 0;
};

Metrics Scrape(const std::string &host, int port) {
  Metrics m;
  httplib::Client client(host, port);
  client.set_read_timeout(30, 0);
  auto r = client.Get("/metrics");
  if (!r) return m;
  std::istringstream lines(r->body);
  for (std::string line; std::getline(lines, line);) {
    auto value = [&](const char *name) {
      return line.rfind(std::string(name) + " ", 0) == 0
                 ? std::stod(line.substr(std::strlen(name) + 1))
                 : 0.0;
    };
    m.roundTrips += value("vantrel_fleet_database_round_trips_total");
    m.attempts += value("vantrel_fleet_sync_attempts_total");
  }
  return m;
}

// The database, the regions' simulators and the scales of one run.
class Fleet {
 public:
  // simHosts[r]: the host region r's simulator runs on.
  Fleet(std::vector<std::unique_ptr<test::HostNamespace>> &hosts, const std::vector<int> &simHosts,
        int scales, const std::vector<std::string> &simArgs = {})
      : hosts_(hosts) {
    test::PgCluster::Options o;
    o.listen = {"127.0.0.1"};
    for (int h = 1; h <= kRegions; ++h) o.listen.push_back("10.29." + std::to_string(h) + ".1");
    o.clients = {"10.29.0.0/16"};
    o.cpus = options.pgCpus;
    o.durable = true;
    std::string why;
    pg_ = test::PgCluster::Start(o, why);
    if (!pg_) throw std::runtime_error(why);
    pg_->Init();
    store_ = std::make_unique<fleet::FleetStore>(
        std::make_unique<fleet::PostgresDatabase>(pg_->ServerUrl()));
    const int perRegion = scales / kRegions;
    std::vector<fleet::ScaleConfig> all;
    for (int r = 1; r <= kRegions; ++r) {
      std::vector<std::string> args = {"--count", std::to_string(perRegion)};
      args.insert(args.end(), simArgs.begin(), simArgs.end());
      sims_.push_back(std::make_unique<test::SimProcess>(
          Pinned(*hosts_[simHosts[r - 1] - 1], options.simCpus[r - 1]), args));
      for (int i = 0; i < perRegion; ++i) {
        fleet::ScaleConfig s;
        s.name = Region(r).append("-s").append(std::to_string(i));
        s.address = "127.0.0.1";  // the region's own loopback
        s.port = sims_.back()->Port(static_cast<std::size_t>(i));
        s.groups = {Region(r)};
        s.timeoutMs = 10000;
        all.push_back(std::move(s));
      }
    }
    store_->AddScales(all);
  }

  fleet::FleetStore &Store() { return *store_; }

  test::ServeProcess &Serve(int host, const std::string &name, const std::string &groups,
                            const std::string &cpus, const std::vector<std::string> &extra = {}) {
    const std::string h = std::to_string(host);
    std::vector<std::string> args = {"--db",
                                     pg_->ServerUrl("10.29." + h + ".1"),
                                     "serve",
                                     "--name",
                                     name,
                                     "--groups",
                                     groups,
                                     "--verify-every",
                                     "never",
                                     "--lease",
                                     options.lease,
                                     "--http",
                                     "10.29." + h + ".2:0"};
    if (std::find(extra.begin(), extra.end(), "--concurrency") == extra.end()) {
      args.insert(args.end(), {"--concurrency", std::to_string(options.concurrency)});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    servers_.push_back(std::make_unique<test::ServeProcess>(Pinned(*hosts_[host - 1], cpus), args,
                                                            folder_.Path(name + ".out")));
    serverHosts_.push_back(host);
    if (!servers_.back()->Serving())
      throw std::runtime_error("serve did not start: " + servers_.back()->Output());
    return *servers_.back();
  }

  Metrics Scrape() {
    Metrics all;
    for (std::size_t i = 0; i < servers_.size(); ++i) {
      if (!servers_[i]->Running()) continue;
      const Metrics m =
          ::Scrape("10.29." + std::to_string(serverHosts_[i]) + ".2", servers_[i]->HttpPort());
      all.roundTrips += m.roundTrips;
      all.attempts += m.attempts;
    }
    return all;
  }

  // Stages the batch; the time it was committed.
  Clock::time_point Stage(double price) {
    fleet::Batch b;
    b.table = "plu";
    b.stagedAt = fleet::NowMs();
    b.source = "bench";
    b.puts = options.records;
    const fleet::NeutralLayout layout("plu");
    std::vector<fleet::BatchRecord> records;
    for (int n = 1; n <= options.records; ++n) {
      PluRecord r;
      KQ_InitPLU(&r);
      r.Number = n;
      r.Price = price;
      std::snprintf(r.Name, sizeof r.Name, "Item %d", n);
      records.push_back(
          {n, fleet::PackRecord(layout.FromScale(
                  std::string(reinterpret_cast<const char *>(&r), sizeof r), "UTF-8"))});
    }
    store_->StageBatch(b, records);
    return Clock::now();
  }

  int64_t Count(const std::string &sql) {
    return fleet::PostgresDatabase(pg_->AdminUrl()).QueryOne(sql)->at(0).Int();
  }
  int64_t Confirmed() {
    return Count("SELECT COUNT(*) FROM fleet.held WHERE table_name = 'plu' AND "
                 "activation = (SELECT MAX(activation) FROM fleet.batches)");
  }
  // Waits until every scale holds the latest batch; seconds since from.
  double UntilConfirmed(Clock::time_point from, int64_t scales) {
    while (Confirmed() < scales && Seconds(from) < 900)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return Seconds(from);
  }
  std::vector<std::unique_ptr<test::ServeProcess>> &Servers() { return servers_; }
  fleet::PostgresDatabase Admin() { return fleet::PostgresDatabase(pg_->AdminUrl()); }

  ~Fleet() {
    servers_.clear();  // stopped before the database goes
    sims_.clear();
  }

 private:
  std::vector<std::unique_ptr<test::HostNamespace>> &hosts_;
  test::ScratchFolder folder_;
  std::unique_ptr<test::PgCluster> pg_;
  std::unique_ptr<fleet::FleetStore> store_;
  std::vector<std::unique_ptr<test::SimProcess>> sims_;
  std::vector<std::unique_ptr<test::ServeProcess>> servers_;
  std::vector<int> serverHosts_;
};

struct RunResult {
  double seconds = 0;
  double roundTripsPerSync = 0;
  double syncMs = 0;        // how long a scale's sync took, on average
  std::vector<double> cpu;  // per server
};

// One batch to every scale with servers servers.
RunResult Run(std::vector<std::unique_ptr<test::HostNamespace>> &hosts, int servers,
              int concurrency) {
  std::vector<int> simHosts;
  for (int r = 1; r <= kRegions; ++r) simHosts.push_back(servers == 1 ? 1 : r);
  Fleet fleet(hosts, simHosts, options.scales);
  std::string all;
  for (int r = 1; r <= kRegions; ++r) all += (all.empty() ? "" : ",") + Region(r);
  for (int h = 1; h <= servers; ++h) {
    fleet.Serve(h, "host-" + std::to_string(h), servers == 1 ? all : Region(h),
                options.serverCpus[h - 1], {"--concurrency", std::to_string(concurrency)});
  }
  const Metrics before = fleet.Scrape();
  std::vector<double> cpuBefore;
  for (auto &s : fleet.Servers()) cpuBefore.push_back(CpuSeconds(s->Pid()));
  RunResult result;
  const auto staged = fleet.Stage(1.99);
  result.seconds = fleet.UntilConfirmed(staged, options.scales / kRegions * kRegions);
  const Metrics after = fleet.Scrape();
  for (std::size_t i = 0; i < fleet.Servers().size(); ++i) {
    result.cpu.push_back(CpuSeconds(fleet.Servers()[i]->Pid()) - cpuBefore[i]);
  }
  const double syncs = after.attempts - before.attempts;
  result.roundTripsPerSync = syncs > 0 ? (after.roundTrips - before.roundTrips) / syncs : 0;
  result.syncMs = static_cast<double>(fleet.Count(
      "SELECT CAST(AVG(ended_at - started_at) AS BIGINT) FROM fleet.sync_attempts WHERE result = 'ok'"));
  return result;
}

// The best of options.runs runs.
RunResult Best(std::vector<std::unique_ptr<test::HostNamespace>> &hosts, int servers,
               int concurrency) {
  RunResult best;
  for (int i = 0; i < options.runs; ++i) {
    RunResult r = Run(hosts, servers, concurrency);
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

// A region with two servers; the first killed in the middle of the batch.
// The scales answer their first read on a connection 500 ms late, so that
// the kill finds syncs under way.
void TakeOver(std::vector<std::unique_ptr<test::HostNamespace>> &hosts) {
  Fleet fleet(hosts, {1, 2, 3, 4}, options.scales, {"--late-ms", "500"});
  fleet.Serve(4, "host-4a", Region(4), options.serverCpus[3]);
  fleet.Serve(4, "host-4b", Region(4), options.serverCpus[2]);
  fleet.Stage(2.49);
  // Once host-4a is in the middle of its syncs.
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (
      fleet.Count(
          "SELECT COUNT(*) FROM fleet.sync_attempts WHERE server = 'host-4a' AND result = 'running'") ==
          0 &&
      fleet.Confirmed() < options.scales / kRegions && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fleet.Servers()[0]->Stop(SIGKILL);
  const int64_t killedAt = fleet::NowMs();
  std::vector<std::string> inFlight;
  for (
      const fleet::DbRow &r : fleet.Admin().Query(
          "SELECT scale_name FROM fleet.sync_attempts WHERE server = 'host-4a' AND result = 'running'")) {
    inFlight.push_back(r[0].Text());
  }
  const auto from = Clock::now();
  while (Clock::now() - from < std::chrono::seconds(300)) {
    if (fleet.Count(
            "SELECT COUNT(*) FROM fleet.held WHERE table_name = 'plu' AND activation = 1 AND scale_id IN "
            "(SELECT s.id FROM fleet.scales s JOIN fleet.scale_groups g ON g.scale_id = s.id "
            "WHERE g.group_name = 'region-4')") == options.scales / kRegions) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::vector<double> waits;
  for (const std::string &scale : inFlight) {
    auto row = fleet.Admin().QueryOne(
        "SELECT MIN(started_at) FROM fleet.sync_attempts WHERE scale_name = $1 AND "
        "server = 'host-4b'",
        {scale});
    if (row && !row->at(0).IsNull())
      waits.push_back(static_cast<double>(row->at(0).Int() - killedAt) / 1000.0);
  }
  std::sort(waits.begin(), waits.end());
  if (waits.empty()) {
    std::printf("| take-over after kill -9 | no scale was in the middle of a sync | |\n");
    return;
  }
  std::printf(
      "| take-over after kill -9 of one of two servers of a region (--lease %s) | %.2f s | %zu scales "
      "were in the middle of a sync; the first taken over after %.2f s, the median %.2f s |\n",
      options.lease.c_str(), waits.back(), waits.size(), waits.front(), waits[waits.size() / 2]);
}

}  // namespace

int Main(int argc, char **argv) {
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (a == "--scales") options.scales = std::stoi(next());
    else if (a == "--records") options.records = std::stoi(next());
    else if (a == "--concurrency") options.concurrency = std::stoi(next());
    else if (a == "--lease") options.lease = next();
    else if (a == "--runs") options.runs = std::stoi(next());
    else if (a == "--cpus") {
      auto sets = Split(next(), ':');
      if (sets.size() == 3) {
        options.serverCpus = Split(sets[0], ',');
        options.simCpus = Split(sets[1], ',');
        options.pgCpus = sets[2];
      }
    } else if (a == "--quick") {
      quick = true;
    }
  }
  if (quick) {
    options.scales = 40;
    options.records = 20;
    options.lease = "2s";
    options.concurrency = 3;
    options.serverCpus = options.simCpus = {"", "", "", ""};
    options.pgCpus = "";
  }
  std::string why;
  if (geteuid() != 0 || std::getenv("VANTREL_IN_NETNS") == nullptr) {
    std::printf("skipped: needs root inside a private network namespace (scripts/netns.sh)\n");
    return 77;
  }
  if (!test::PgCluster::Available(why)) {
    std::printf("skipped: %s\n", why.c_str());
    return 77;
  }
  // The hosts' links are made in a namespace of this run's own: the kernel
  // takes an ended run's links down after its hosts are gone, and a run
  // that follows at once would meet their names still there.
  if (unshare(CLONE_NEWNET) != 0) {
    std::printf("skipped: cannot make a network namespace of its own (unshare)\n");
    return 77;
  }
  test::RunCommand({"ip", "link", "set", "lo", "up"});
  KQ_SetTraceHandler([](void *, const char *) {}, nullptr);
  // Thousands of simulated scales, each a listening socket: the
  // simulators inherit the limit.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  std::vector<std::unique_ptr<test::HostNamespace>> hosts;
  for (int h = 1; h <= kRegions; ++h) {
    hosts.push_back(std::make_unique<test::HostNamespace>());
    const std::string n = std::to_string(h);
    hosts.back()->Link("db" + n, "10.29." + n + ".2", "10.29." + n + ".1");
  }
  std::printf("| what | time | notes |\n|---|---:|---|\n");
  const RunResult one = Best(hosts, 1, options.concurrency);
  std::printf(
      "| 1 server, %d scales of 4 regions, %d PLU each, --concurrency %d | %.2f s | %.2f database round trips "
      "a scale sync; a sync %.0f ms; the server used %.1f CPU s |\n",
      options.scales, options.records, options.concurrency, one.seconds, one.roundTripsPerSync,
      one.syncMs, one.cpu.at(0));
  const RunResult four = Best(hosts, 4, options.concurrency);
  double cpu = 0;
  for (double c : four.cpu) cpu += c;
  std::printf(
      "| 4 servers, one per region, the same batch | %.2f s | **%.2fx** the one server (aim: at most 0.35x); "
      "%.2f round trips a scale sync; a sync %.0f ms; the servers used %.1f CPU s together |\n",
      four.seconds, four.seconds / one.seconds, four.roundTripsPerSync, four.syncMs, cpu);
  // The one server with as many links at once as the four together: what
  // its own CPU allows.
  const RunResult wide = Best(hosts, 1, 4 * options.concurrency);
  std::printf(
      "| 1 server, --concurrency %d (the four's links together) | %.2f s | the 4 servers took %.2fx this; "
      "%.2f round trips a scale sync; a sync %.0f ms; the server used %.1f CPU s |\n",
      4 * options.concurrency, wide.seconds, four.seconds / wide.seconds, wide.roundTripsPerSync,
      wide.syncMs, wide.cpu.at(0));
  TakeOver(hosts);
  return 0;
}

// Whatever fails, the servers, simulators and the database are stopped on
// the way out.
int main(int argc, char **argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "bench_fleet_servers: %s\n", e.what());
    return 1;
  }
}
