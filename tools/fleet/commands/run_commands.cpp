/*
 * Lists batches and scale states, and syncs scales either once or until a signal comes. SyncOnce
 * and Serve share one path: ApplyOptions turns the option texts into reconcile settings,
 * LockIfAlone takes the lock a SQLite file needs, the store opens, the stored custom definition is
 * loaded, and a Reconciler built on that store does the work. Settings are checked before the lock
 * and the database are touched, so a mistyped option changes nothing. Batches and Status only open
 * the store and print, as JSON or as a table.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <nlohmann/json.hpp>

#include "batch_input.h"
#include "commands.h"
#include "serve/fleet_status.h"
#include "serve/http_server.h"
#include "store/service_lock.h"

namespace vantrel::fleet {

// Defined next to Stage in stage_commands.cpp. It is declared outside the unnamed namespace so
// that Serve links to that function.
StageHandler HttpStageHandler(const GlobalOptions &options, FleetStore &store);

namespace {

// The signal handler does nothing but set this flag, as little else may be done in one. The loop
// in Serve polls it.
volatile std::sig_atomic_t stopSignal = 0;
void OnStop(int) { stopSignal = 1; }

// Takes the first line only, without trailing spaces and carriage returns, so a file saved with
// CRLF line ends gives the same token. The length is checked after the trimming, so padding does
// not count towards the 16 characters.
std::string ReadToken(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw UsageError(path + ": cannot read the token file");
  std::string token;
  std::getline(in, token);
  while (!token.empty() && (token.back() == '\r' || token.back() == ' ')) token.pop_back();
  if (token.size() < 16) throw UsageError(path + ": the token must be at least 16 characters");
  return token;
}

std::string HostName() {
  // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
  // short.
  char name[256] = {};
  // A host name that IsName refuses would fail CheckName later, so the fixed name stands in for
  // it.
  if (gethostname(name, sizeof name - 1) != 0 || !IsName(name)) return "vantrel-fleet";
  return name;
}

// Fills args.reconcile from the option texts and throws UsageError at the first bad one. SyncOnce
// and Serve take ServeArgs by value, so this changes their own copy.
void ApplyOptions(ServeArgs &args) {
  // "never" is stored as 0 ms.
  args.reconcile.verifyEveryMs =
      args.verifyEvery == "never" ? 0 : ParseDuration("--verify-every", args.verifyEvery);
  args.reconcile.retryMinMs = ParseDuration("--retry-min", args.retryMin);
  args.reconcile.retryMaxMs = ParseDuration("--retry-max", args.retryMax);
  // Equal bounds pass, which gives a constant wait.
  if (args.reconcile.retryMaxMs < args.reconcile.retryMinMs)
    throw UsageError("--retry-max is below --retry-min");
  if (args.reconcile.concurrency < 1 || args.reconcile.concurrency > 4096) {
    throw UsageError("--concurrency: use 1 to 4096");
  }
  args.reconcile.leaseMs = ParseDuration("--lease", args.lease);
  if (args.reconcile.leaseMs < 1000) throw UsageError("--lease: use at least 1s");
  // The name is checked wherever it came from, --name or the host.
  args.reconcile.serverName = args.name.empty() ? HostName() : args.name;
  CheckName("--name", args.reconcile.serverName);
  args.reconcile.groups = GroupsFromText(args.groups);
  for (const std::string &g : args.reconcile.groups) CheckName("--groups: group", g);
}

// A SQLite file has one service; many servers share a PostgreSQL database
// by their leases instead.
std::optional<ServiceLock> LockIfAlone(const GlobalOptions &options) {
  if (IsPostgres(options)) return std::nullopt;
  return std::optional<ServiceLock>(std::in_place, DatabasePath(options));
}

}  // namespace

// Reads a number and a unit and returns milliseconds: for "90s" strtod stops at the "s", which
// maps to 1e3, so the result is 90000. Fractions work, as "1.5h" gives 5400000, and a bare number
// is already in ms. A space before the unit is refused, because " m" is not in the table.
int64_t ParseDuration(const std::string &what, const std::string &text) {
  char *end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const std::string unit = end ? end : "";
  const std::map<std::string, double> units = {{"", 1},    {"ms", 1},    {"s", 1e3},
                                               {"m", 6e4}, {"h", 3.6e6}, {"d", 8.64e7}};
  auto found = units.find(unit);
  // The unit is tested before found is dereferenced, so keep this order. The limit of 3.2e10 ms
  // lies a little above 370 days: "370d" is 3.1968e10 and passes, "371d" is refused. It also keeps
  // the cast to int64_t in range.
  if (text.empty() || end == text.c_str() || found == units.end() || value < 0 ||
      value * found->second > 3.2e10) {
    throw UsageError(what + " \"" + text + "\": write a duration such as 90s, 15m, 24h or 2d");
  }
  return static_cast<int64_t>(value * found->second);
}

int Batches(const GlobalOptions &options) {
  auto store = OpenStore(options);
  // Batches that have come due are activated first, so that the IN EFFECT column is right at the
  // moment of the listing.
  store->ActivateDue(NowMs());
  auto batches = store->Batches();
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Batch &b : batches) list.push_back(BatchJson(b));
    std::cout << list.dump(2) << "\n";
    return kExitOk;
  }
  std::printf("%-5s %-8s %-18s %-19s %-8s %-8s %-9s %s\n", "ID", "TABLE", "SCOPE", "EFFECTIVE",
              "PUTS", "DELETES", "IN EFFECT", "SOURCE");
  for (const Batch &b : batches) {
    std::string scope = ScopeKindName(b.scope.kind);
    if (!b.scope.name.empty()) scope += " " + b.scope.name;
    std::printf("%-5lld %-8s %-18s %-19s %-8lld %-8lld %-9s %s\n", static_cast<long long>(b.id),
                b.table.c_str(), scope.c_str(), FormatLocalTime(b.effectiveAt).c_str(),
                static_cast<long long>(b.puts), static_cast<long long>(b.deletes),
                b.activation ? "yes" : "waiting", b.source.c_str());
  }
  return kExitOk;
}

int Status(const GlobalOptions &options) {
  auto store = OpenStore(options);
  auto views = ViewsFromStore(*store);
  if (options.json) {
    nlohmann::json list = nlohmann::json::array();
    for (const ScaleView &v : views) list.push_back(ScaleJson(v));
    std::cout << list.dump(2) << "\n";
    return kExitOk;
  }
  // The formats of the header and the rows must keep the same widths, or the columns drift apart.
  std::printf("%-20s %-12s %-10s %8s %-19s %-19s %-20s %s\n", "SCALE", "STATE", "ENCODING",
              "PENDING", "LAST CONFIRMED", "NEXT RETRY", "SERVER", "LAST ERROR");
  for (const ScaleView &v : views) {
    // The server syncing it now, else the one that did last.
    const std::string server =
        v.driver.empty() ? (v.state.server.empty() ? "-" : v.state.server) : v.driver + " (now)";
    std::printf("%-20s %-12s %-10s %8lld %-19s %-19s %-20s %s\n", v.scale.name.c_str(),
                v.shownState.c_str(), v.scale.codePage.c_str(), static_cast<long long>(v.pending),
                FormatLocalTime(v.state.lastConfirmedAt).c_str(),
                FormatLocalTime(v.state.failures > 0 ? v.state.nextRetryAt : std::nullopt).c_str(),
                server.c_str(), v.state.lastError.c_str());
  }
  return kExitOk;
}

// Makes one pass over the named scales, or over all of them if the list is empty, and prints a
// line for each. The main function calls it with verify true for "verify" and false for "sync".
int SyncOnce(const GlobalOptions &options, const std::vector<std::string> &scales, bool verify,
             ServeArgs args) {
  ApplyOptions(args);
  auto lock = LockIfAlone(options);
  auto store = OpenStore(options);
  // Unknown names stop the command before the reconciler is made, so a typo does not leave half
  // the list synced.
  for (const std::string &name : scales) {
    if (!store->FindScale(name)) throw UsageError("no scale is named \"" + name + "\"");
  }
  UseStoredCustomDefinition(*store);
  Reconciler reconciler(*store, args.reconcile);
  const bool ok = reconciler.RunOnce(scales, verify);
  // Maps the name of a scale to the server that holds it. Such a scale is reported as left alone
  // instead of with a state this run did not bring about.
  const auto busy = reconciler.Busy();
  for (const ScaleView &v : reconciler.View()) {
    if (!scales.empty() && std::find(scales.begin(), scales.end(), v.scale.name) == scales.end())
      continue;
    if (auto b = busy.find(v.scale.name); b != busy.end()) {
      std::printf("%-20s %-12s left alone: the server %s drives it now\n", v.scale.name.c_str(),
                  "busy", b->second.c_str());
      continue;
    }
    std::printf("%-20s %-12s %s\n", v.scale.name.c_str(), v.shownState.c_str(),
                v.state.lastError.c_str());
  }
  return ok ? kExitOk : kExitFailed;
}

// Runs until SIGINT or SIGTERM. The store, the reconciler and the HTTP server are declared in that
// order because each uses the ones before it, and they are destroyed in reverse.
int Serve(const GlobalOptions &options, ServeArgs args) {
  ApplyOptions(args);
  HttpSettings http;
  if (!args.http.empty()) ParseListen(args.http, http);
  if (!args.tokenFile.empty()) http.token = ReadToken(args.tokenFile);
  auto lock = LockIfAlone(options);
  auto store = OpenStore(options);
  UseStoredCustomDefinition(*store);
  Reconciler reconciler(*store, args.reconcile);
  std::unique_ptr<HttpServer> server;
  if (!args.http.empty()) {
    server =
        std::make_unique<HttpServer>(*store, reconciler, HttpStageHandler(options, *store), http);
    server->Start();
    // The port is asked of the server and not taken from the settings, so the line shows the one
    // it reports after Start.
    std::printf("http on %s:%d\n", http.host.c_str(), server->Port());
  }
  std::signal(SIGINT, OnStop);
  std::signal(SIGTERM, OnStop);
  reconciler.Start();
  std::printf("serving %s as %s\n", DatabaseName(options).c_str(),
              args.reconcile.serverName.c_str());
  // With output sent to a file or pipe, stdout is buffered, and these lines would otherwise stay
  // unseen while the loop runs.
  std::fflush(stdout);
  // Checks the flag ten times a second, so a stop is noticed within about 100 ms.
  while (!stopSignal) {
    struct timespec pause {
      0, 100'000'000
    };
    nanosleep(&pause, nullptr);
  }
  // HTTP stops first, so that no request reaches a reconciler that is already stopping.
  if (server) server->Stop();
  reconciler.Stop();
  return kExitOk;
}

}  // namespace vantrel::fleet
