// vantrel-fleet against many simulated scales, beside the library's own
// window push of the same records in the same run: one batch to every
// scale, a small change on top, the service idle, and what the database
// grew by.
//
//   build-release/bench_fleet [--scales 1000] [--records 10000] [--quick]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "serve/fleet_plans.h"
#include "serve/reconciler.h"
#include "sim_process.h"
#include "store/record_pack.h"
#include "store/sqlite_database.h"
#include "sync/code_page.h"
#include "text_encoding.h"
#include "vantrel/vantrel.h"

using namespace vantrel::fleet;
using Clock = std::chrono::steady_clock;

namespace {

// The idle part takes idleSeconds of real time; changed has no argument of its own and differs
// only under --quick.
struct Options {
  int scales = 1000;
  int records = 10000;
  int changed = 10;
  int idleSeconds = 10;
} options;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// User and system time of all threads of this process. The service runs in this process and is
// counted; child processes are not.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Names as a shop's are, not ASCII only: the fleet converts every one to
// the scales' code page (GBK), the window push is given them in it.
PluRecord Item(int number, double price, const char *codePage) {
  PluRecord r;
  KQ_InitPLU(&r);
  r.Number = number;
  r.Price = price;
  const std::string name = "\xe8\x8b\xb9\xe6\x9e\x9c " + std::to_string(number);  // "apple N"
  // If the conversion yields nothing, the UTF-8 bytes are used as they are.
  const std::string bytes = vantrel::common::Convert(name, "UTF-8", codePage).value_or(name);
  // Cuts a name that is too long for the field and still ends it with a zero byte.
  std::snprintf(r.Name, sizeof r.Name, "%s", bytes.c_str());
  return r;
}

// The batch as a shop would write it, for its own size.
std::size_t CsvBytes(int records) {
  std::size_t bytes = std::string("Number,Name,Price\n").size();
  // The number's digits count twice, once for the Number column and once inside the name. Record
  // 10 takes 2 * 2 + 14 = 18 bytes.
  for (int n = 1; n <= records; ++n)
    bytes += std::to_string(n).size() * 2 + std::string("\xe8\x8b\xb9\xe6\x9e\x9c ,,1.99\n").size();
  return bytes;
}

// The file's size once the write-ahead log is folded in.
std::uintmax_t DatabaseBytes(const std::string &path) {
  // The temporary connection is gone at the end of this statement, before the sizes are read.
  SqliteDatabase(path).Script("PRAGMA wal_checkpoint(TRUNCATE)");
  std::uintmax_t bytes = 0;
  for (const char *suffix : {"", "-wal"}) {
    // A log file that does not exist sets the error code and adds nothing, instead of throwing.
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path + suffix, ignored);
    if (!ignored) bytes += size;
  }
  return bytes;
}

void NoProgress(void *, int, int, int, const char *) {}

// Returns the seconds from the first connect to the end of the push, the staging of the records
// included. main divides the fleet's time by it.
double WindowPush(const vantrel::test::SimProcess &sim) {
  KQ_SetProgressHandler(NoProgress, nullptr);
  // Timed from the first connect, as the service has to connect too, and
  // connected as it connects: every link at once, each on a thread.
  const auto start = Clock::now();
  // Sized up front so that each thread writes an element of its own; no lock is needed, and the
  // joins come before the first read.
  std::vector<KQ_Link *> links(sim.Count());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < links.size(); ++i) {
    threads.emplace_back(
        [&, i] { links[i] = KQ_Connect(sim.Address(i).c_str(), 5000, 10000, 0, 65536, 0); });
  }
  for (auto &th : threads) th.join();
  const double connected = Seconds(start);
  for (KQ_Link *l : links) KQ_AddDevice_NoCheck(l);
  KQ_SetFirstPLU();
  for (int n = 1; n <= options.records; ++n) {
    PluRecord r = Item(n, 1.99, "GBK");
    KQ_SetNextPLU(&r);
  }
  KQ_SetPLU_Window(nullptr, 1);
  const double seconds = Seconds(start);
  // The results are read by position, before KQ_FreeDevice lets the devices go.
  int done = 0;
  for (std::size_t i = 0; i < links.size(); ++i)
    done += KQ_GetDeviceResult(static_cast<int>(i)) == 1;
  KQ_FreeDevice();
  KQ_SetFirstPLU();
  std::printf(
      "| window push: %d records to %zu scales, connects included | %.2f s | %d done; the connects %.2f s "
      "of it, the push %.2f s |\n",
      options.records, links.size(), seconds, done, connected, seconds - connected);
  return seconds;
}

// Stages PLU first to first + count - 1 as one batch. Stage(store, 1, 10, 2.49) touches records 1
// to 10 and leaves the rest of an earlier batch out of it.
int64_t Stage(FleetStore &store, int first, int count, double price) {
  Batch b;
  b.table = "plu";
  b.stagedAt = NowMs();
  b.source = "bench";
  b.puts = count;
  const NeutralLayout layout("plu");
  std::vector<BatchRecord> records;
  for (int n = first; n < first + count; ++n) {
    // The name is made in UTF-8 here, and FromScale below is told the same code page; the two have
    // to agree. The record goes in as raw bytes with an explicit length, since it can contain zero
    // bytes.
    PluRecord r = Item(n, price, "UTF-8");
    records.push_back(
        {n, PackRecord(layout.FromScale(std::string(reinterpret_cast<const char *>(&r), sizeof r),
                                        "UTF-8"))});
  }
  return store.StageBatch(b, records);
}

// The timed runs pass the number of scales as the concurrency, to match the window push with its
// one link per scale; the idle run passes 64.
ReconcileOptions FleetOptions(int concurrency) {
  ReconcileOptions o;
  o.concurrency = concurrency;
  o.verifyEveryMs = 0;
  return o;
}

// Every scale confirmed a state at or after since (ms since 1970).
bool AllConfirmedSince(Reconciler &r, int64_t since) {
  // "ok" alone is not enough, as it may date from before the change. The time is optional and is
  // tested before it is read; a scale without one counts as not confirmed.
  for (const ScaleView &v : r.View()) {
    if (v.shownState != "ok" || !v.state.lastConfirmedAt || *v.state.lastConfirmedAt < since)
      return false;
  }
  return true;
}

// Takes no time into account, so it suits waiting for a service to settle, not telling whether a
// new batch has arrived.
bool AllOk(Reconciler &r) {
  for (const ScaleView &v : r.View()) {
    if (v.shownState != "ok") return false;
  }
  return true;
}

}  // namespace

// The steps build on each other through the store: the single run brings every scale up to date,
// so the service after it has only the small change to send, and the idle service after that has
// nothing left to do.
int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and moves past it; without one the value is 0.
    auto next = [&] { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    // Arguments apply in order. --quick replaces all four values, so a --scales after it still
    // counts and one before it is lost.
    if (a == "--scales") options.scales = next();
    else if (a == "--records") options.records = next();
    else if (a == "--idle-seconds") options.idleSeconds = next();
    else if (a == "--quick") options = {4, 200, 10, 1};
  }
  // Every link needs a descriptor. The soft limit is raised to the hard one before the simulators
  // start, so that they inherit it.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  KQ_SetTraceHandler([](void *, const char *) {}, nullptr);

  vantrel::test::SimProcess sim({"--count", std::to_string(options.scales)});
  // A simulator apart from the fleet's, for the single-scale timing: that writes to the scale
  // directly, and the store knows nothing of it.
  vantrel::test::SimProcess one;
  std::printf("| what | time | result |\n|---|---:|---|\n");
  const double window = WindowPush(sim);

  vantrel::test::ScratchFolder folder;
  const std::string path = folder.Path("fleet.db");
  FleetStore store(std::make_unique<SqliteDatabase>(path));
  std::vector<ScaleConfig> scales;
  for (std::size_t i = 0; i < sim.Count(); ++i) {
    ScaleConfig s;
    s.name = "s";
    s.name += std::to_string(i);
    s.address = "127.0.0.1";
    s.port = sim.Port(i);
    s.timeoutMs = 10000;
    scales.push_back(s);
  }
  store.AddScales(scales);
  // Read once the scales are in and before any batch, so that the later sizes less this one show
  // what the records add.
  const auto emptyBytes = DatabaseBytes(path);
  Stage(store, 1, options.records, 1.99);
  const auto stagedBytes = DatabaseBytes(path);

  auto start = Clock::now();
  // The temporary reconciler is destroyed within this statement, so none of it is at work when the
  // database is measured next.
  bool ok = Reconciler(store, FleetOptions(options.scales)).RunOnce({}, false);
  const double fleet = Seconds(start);
  const auto syncedBytes = DatabaseBytes(path);
  std::printf(
      "| vantrel-fleet: the same batch to the same scales, until all are confirmed | %.2f s | %s, %.2fx the "
      "window push (connects included) |\n",
      fleet, ok ? "all confirmed" : "SOME FAILED", fleet / window);

  // One scale's own exchange, by the library alone: connect, the changed
  // records, close. Against it, the service that runs already and has
  // every scale up to date, from the staging of the change until every
  // scale confirmed it.
  {
    double oneScale = 1e9;
    for (int run = 0; run < 3; ++run) {
      start = Clock::now();
      KQ_Link *link = KQ_Connect(one.Address().c_str(), 5000, 10000, 0, 65536, 0);
      KQ_SetFirstPLU();
      for (int n = 1; n <= options.changed; ++n) {
        PluRecord r = Item(n, 2.49, "GBK");
        KQ_SetNextPLU(&r);
      }
      const bool sent = KQ_SetPLU(link) == 1;
      KQ_Close(link);
      // The fastest of three runs counts, and a run whose send failed is left out.
      if (sent) oneScale = std::min(oneScale, Seconds(start));
    }
    KQ_SetFirstPLU();
    Reconciler service(store, FleetOptions(options.scales));
    service.Start();
    // Waits up to 60 s for the service to show every scale as ok; otherwise its start-up would
    // count towards the change.
    for (start = Clock::now(); !AllOk(service) && Seconds(start) < 60;)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    start = Clock::now();
    // Taken before the staging, so that no confirmation of the new batch can be earlier than this,
    // while those of the previous batch are.
    const int64_t stagedAt = NowMs();
    Stage(store, 1, options.changed, 2.49);
    // Called only after the batch is in the store, for the service to find it there.
    service.Wake();
    while (!AllConfirmedSince(service, stagedAt) && Seconds(start) < 60) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double changed = Seconds(start);
    // Asked again because the loop also ends after 60 s with scales still unconfirmed.
    ok = AllConfirmedSince(service, stagedAt);
    service.Stop();
    std::printf(
        "| %d changed records to one scale by the library: connect, send, close (best of 3) | %.1f ms | |\n",
        options.changed, oneScale * 1000);
    std::printf(
        "| the same %d records to all %zu scales by the running service, until all confirmed | %.1f ms | %s, "
        "%.2fx one scale |\n",
        options.changed, sim.Count(), changed * 1000, ok ? "all confirmed" : "SOME FAILED",
        changed / oneScale);
  }

  {
    Reconciler idle(store, FleetOptions(64));
    idle.Start();
    // Up to 200 waits of 50 ms, 10 s in all, to keep the start-up work out of the idle figure.
    for (int i = 0; i < 200 && !AllOk(idle); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double cpu0 = CpuSeconds();
    start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
    // CPU time over the time that really passed, since a sleep may overrun. 0.02 CPU s in 10 s is
    // 0.002, printed as 0.200%.
    const double share = (CpuSeconds() - cpu0) / Seconds(start);
    idle.Stop();
    std::printf("| idle, %zu scales up to date, %d s | %.3f%% of one core | |\n", sim.Count(),
                options.idleSeconds, share * 100);
  }
  std::printf(
      "| database: empty with the scales; after staging; after the sync to every scale | %.0f kB; +%.0f kB; "
      "+%.0f kB | the batch as CSV: %.0f kB |\n",
      static_cast<double>(emptyBytes) / 1e3, static_cast<double>(stagedBytes - emptyBytes) / 1e3,
      static_cast<double>(syncedBytes - stagedBytes) / 1e3,
      static_cast<double>(CsvBytes(options.records)) / 1e3);
  return 0;
}
