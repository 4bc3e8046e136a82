// What the fleet's tests against simulated scales share: a store on either
// engine (the suites run once on each), batches of PLU records made in
// code, and a look at what a simulated scale holds, read through the
// library as any host would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fleet_db.h"
#include "serve/fleet_status.h"
#include "sim_process.h"
#include "store/record_pack.h"
#include "sync/code_page.h"
#include "vantrel/vantrel.h"

namespace vantrel::fleet {

using Prices = std::map<int, double>;  // PLU Number to Price

inline std::string PluBytes(int number, double price) {
  PluRecord r;
  KQ_InitPLU(&r);
  r.Number = number;
  r.Price = price;
  std::snprintf(r.Name, sizeof r.Name, "Item %d", number);
  return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}

// A scale's record as the fleet keeps it, texts in no code page.
inline std::string StoredRecord(const std::string &table, const std::string &bytes) {
  return PackRecord(NeutralLayout(table).FromScale(bytes, "UTF-8"));
}

// What the scale at address holds of its PLU table; nullopt when it cannot
// be read.
inline std::optional<Prices> ScalePrices(const std::string &address) {
  KQ_Link *link = KQ_Connect(address.c_str(), 2000, 2000, 2000, 65536, 65536);
  if (!link) return std::nullopt;
  std::optional<Prices> prices;
  if (KQ_GetPLU(link, 0)) {
    prices.emplace();
    PluRecord r;
    for (int n = KQ_GetFirstPLU(link); n > 0 && KQ_GetNextPLU(link, &r); --n)
      (*prices)[r.Number] = r.Price;
  }
  KQ_Close(link);
  return prices;
}

// True once pred holds, checked every 20 ms for at most ms.
template <typename Pred>
bool Eventually(Pred pred, int ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

class FleetSimTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FLEET_DB_READY(db_);
    store_ = std::make_unique<FleetStore>(db_.Open());
  }

  void AddScale(const std::string &name, const std::string &address,
                std::vector<std::string> groups = {}, int timeoutMs = 2000,
                const std::string &codePage = "GBK") {
    ScaleConfig s;
    s.codePage = codePage;
    s.name = name;
    s.address = address.substr(0, address.find(':'));
    s.port = std::stoi(address.substr(address.find(':') + 1));
    s.groups = std::move(groups);
    s.timeoutMs = timeoutMs;
    store_->AddScales({s});
  }

  int64_t StagePlu(Scope scope, const Prices &prices, int64_t at = 0,
                   std::vector<int> deletes = {}) {
    Batch b;
    b.table = "plu";
    b.scope = std::move(scope);
    b.effectiveAt = at;
    b.stagedAt = NowMs();
    b.source = "test";
    std::vector<BatchRecord> records;
    for (const auto &[number, price] : prices)
      records.push_back({number, StoredRecord("plu", PluBytes(number, price))});
    for (int key : deletes) records.push_back({key, std::nullopt});
    b.puts = static_cast<int64_t>(prices.size());
    b.deletes = static_cast<int64_t>(deletes.size());
    return store_->StageBatch(b, records);
  }

  ReconcileOptions Options() const {
    ReconcileOptions o;
    o.concurrency = 8;
    o.retryMinMs = 100;
    o.retryMaxMs = 300;
    o.verifyEveryMs = 0;
    o.pollMs = 50;
    return o;
  }

  bool SyncOnce(const std::vector<std::string> &scales = {}, bool verify = false) {
    Reconciler reconciler(*store_, Options());
    return reconciler.RunOnce(scales, verify);
  }

  ScaleView ViewOf(const std::string &name) {
    for (ScaleView &v : ViewsFromStoreForTest()) {
      if (v.scale.name == name) return v;
    }
    ADD_FAILURE() << "no scale " << name;
    return {};
  }
  std::vector<ScaleView> ViewsFromStoreForTest() { return ViewsFromStore(*store_); }

  std::vector<std::string> AuditHows(const std::string &scale) {
    std::vector<std::string> hows;
    for (const AuditRow &a : store_->AuditOf(scale, "plu")) {
      hows.push_back(a.how + (a.key ? ":" + std::to_string(*a.key) : ""));
    }
    return hows;
  }

  FleetDb db_{GetParam()};
  std::unique_ptr<FleetStore> store_;
};

#define FLEET_ENGINES(suite)                                                                      \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values(Backend::Sqlite, Backend::Postgres), \
                           BackendName)

}  // namespace vantrel::fleet

namespace vantrel::fleet {
inline std::size_t CountLines(const std::string &log, const std::string &text) {
  std::size_t n = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}
}  // namespace vantrel::fleet
