// The reconciler against simulated scales: batches reach the scales of
// their scope, wait for their time, survive scales that are away, stalled
// or emptied, and the audit says what each scale held.
#include <cstdio>

#include "fleet_sim_fixture.h"
#include "serve/fleet_status.h"
#include "sim_files.h"

namespace vantrel::fleet {


namespace {

using test::SimProcess;

TEST_P(FleetSimTest, ABatchReachesTheScalesOfItsScopeAndTheMostSpecificScopeWins) {
  SimProcess sims({"--count", "3"});
  AddScale("s1", sims.Address(0), {"shop-1"});
  AddScale("s2", sims.Address(1), {"shop-1"});
  AddScale("s3", sims.Address(2), {"shop-2"});
  StagePlu({ScopeKind::All, ""}, {{1, 1.00}, {2, 2.00}});
  StagePlu({ScopeKind::Group, "shop-1"}, {{2, 2.50}});
  StagePlu({ScopeKind::Scale, "s2"}, {{1, 0.99}});
  StagePlu({ScopeKind::Group, "shop-9"}, {{3, 3.00}});  // a group no scale is in
  ASSERT_TRUE(SyncOnce());
  EXPECT_EQ(ScalePrices(sims.Address(0)), (Prices{{1, 1.00}, {2, 2.50}}));
  EXPECT_EQ(ScalePrices(sims.Address(1)), (Prices{{1, 0.99}, {2, 2.50}}));
  EXPECT_EQ(ScalePrices(sims.Address(2)), (Prices{{1, 1.00}, {2, 2.00}}));
  for (const char *s : {"s1", "s2", "s3"}) {
    EXPECT_EQ(ViewOf(s).shownState, "ok") << s;
    EXPECT_EQ(AuditHows(s), std::vector<std::string>{"download"}) << s;
  }
}

TEST_P(FleetSimTest, AnIncrementalBatchSendsOnlyItsOwnRecordsAndADeletionResendsTheTable) {
  test::TempDir dir;
  SimProcess sim({"--log", dir.Path("sim.log")});
  AddScale("s1", sim.Address());
  Prices all;
  for (int n = 1; n <= 50; ++n) all[n] = n;
  StagePlu({ScopeKind::All, ""}, all);
  ASSERT_TRUE(SyncOnce());
  const std::size_t before = test::ReadFile(dir.Path("sim.log")).size();
  StagePlu({ScopeKind::All, ""}, {{7, 70.5}, {8, 8}, {51, 51}});  // 8 is unchanged
  ASSERT_TRUE(SyncOnce());
  const std::string log = test::ReadFile(dir.Path("sim.log")).substr(before);
  EXPECT_EQ(CountLines(log, " < PLU\\t"), 2u) << log;
  EXPECT_NE(log.find(" < PLU\\t7\\t"), std::string::npos);
  EXPECT_NE(log.find(" < PLU\\t51\\t"), std::string::npos);
  EXPECT_EQ(log.find("CLR"), std::string::npos);

  StagePlu({ScopeKind::All, ""}, {}, 0, {3});
  ASSERT_TRUE(SyncOnce());
  const std::string clear = test::ReadFile(dir.Path("sim.log")).substr(before + log.size());
  EXPECT_NE(clear.find(" < CLR\\tPLU\\t0\\t"), std::string::npos) << clear;
  EXPECT_EQ(CountLines(clear, " < PLU\\t"), 50u);
  auto held = ScalePrices(sim.Address());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), 50u);
  EXPECT_EQ(held->count(3), 0u);
  EXPECT_EQ((*held)[7], 70.5);
}

TEST_P(FleetSimTest, ABatchWaitsForItsTimeAndWakesTheServiceWhenItComes) {
  SimProcess sim;
  AddScale("s1", sim.Address());
  StagePlu({ScopeKind::All, ""}, {{1, 1}});
  const int64_t at = NowMs() + 1200;
  StagePlu({ScopeKind::All, ""}, {{1, 2}}, at);
  Reconciler reconciler(*store_, Options());
  reconciler.Start();
  ASSERT_TRUE(Eventually([&] { return ScalePrices(sim.Address()) == Prices{{1, 1}}; }));
  EXPECT_LT(NowMs(), at) << "the machine was too slow to see the wait";
  ASSERT_TRUE(Eventually([&] { return ScalePrices(sim.Address()) == Prices{{1, 2}}; }));
  EXPECT_GE(NowMs(), at);
  reconciler.Stop();
}

TEST_P(FleetSimTest, AScaleThatIsDownGetsTheBatchWhenItComesBack) {
  test::TempDir dir;
  auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--state", dir.Path("state")});
  const std::string address = sim->Address();
  AddScale("s1", address);
  StagePlu({ScopeKind::All, ""}, {{1, 1}});
  ASSERT_TRUE(SyncOnce());
  sim.reset();
  StagePlu({ScopeKind::All, ""}, {{2, 2}});
  Reconciler reconciler(*store_, Options());
  reconciler.Start();
  ASSERT_TRUE(Eventually([&] {
    auto v = reconciler.View();
    return v.at(0).shownState == "unreachable" && v.at(0).state.failures >= 2;
  }));
  EXPECT_NE(reconciler.View().at(0).state.lastError.find("cannot connect to " + address), std::string::npos)
      << reconciler.View().at(0).state.lastError;
  sim = std::make_unique<SimProcess>(std::vector<std::string>{"--state", dir.Path("state"), "--listen", address});
  ASSERT_TRUE(Eventually([&] { return reconciler.View().at(0).shownState == "ok"; }));
  reconciler.Stop();
  EXPECT_EQ(ScalePrices(address), (Prices{{1, 1}, {2, 2}}));
}

TEST_P(FleetSimTest, AStalledScaleIsFailingAndRetriedWhileTheOthersFinish) {
  SimProcess sims({"--count", "3", "--stall-after", "3", "--fault-scale", "2"});
  for (int i = 0; i < 3; ++i) {
    std::string name = "s";
    name += std::to_string(i + 1);
    AddScale(name, sims.Address(i), {}, 600);
  }
  StagePlu({ScopeKind::All, ""}, {{1, 1}, {2, 2}});
  EXPECT_FALSE(SyncOnce());
  EXPECT_EQ(ScalePrices(sims.Address(0)), (Prices{{1, 1}, {2, 2}}));
  EXPECT_EQ(ScalePrices(sims.Address(2)), (Prices{{1, 1}, {2, 2}}));
  const ScaleView stalled = ViewOf("s2");
  EXPECT_EQ(stalled.shownState, "failing");
  EXPECT_EQ(stalled.pending, 2);
  EXPECT_NE(stalled.state.lastError.find("no answer within 600 ms"), std::string::npos) << stalled.state.lastError;
  ASSERT_TRUE(stalled.state.nextRetryAt);
  EXPECT_EQ(ViewOf("s1").shownState, "ok");
  EXPECT_EQ(store_->Attempts("s2", 5).at(0).result, "failed");
}

TEST_P(FleetSimTest, AScaleRestartedEmptyGetsEverythingAgain) {
  auto sim = std::make_unique<SimProcess>();
  const std::string address = sim->Address();
  AddScale("s1", address);
  StagePlu({ScopeKind::All, ""}, {{1, 1}, {2, 2}, {3, 3}});
  ASSERT_TRUE(SyncOnce());
  sim.reset();
  sim = std::make_unique<SimProcess>(std::vector<std::string>{"--listen", address});
  ASSERT_EQ(ScalePrices(address), Prices{});
  ASSERT_TRUE(SyncOnce({}, /*verify=*/true));
  EXPECT_EQ(ScalePrices(address), (Prices{{1, 1}, {2, 2}, {3, 3}}));
  const auto hows = AuditHows("s1");
  EXPECT_EQ(std::count(hows.begin(), hows.end(), "drift:1"), 1) << ::testing::PrintToString(hows);
  EXPECT_EQ(hows.back(), "repair");
}

TEST_P(FleetSimTest, ARecordChangedBehindTheServicesBackIsFoundWrittenInTheAuditAndRepaired) {
  SimProcess sim;
  AddScale("s1", sim.Address());
  StagePlu({ScopeKind::All, ""}, {{1, 1}, {2, 2}});
  ASSERT_TRUE(SyncOnce());
  // Someone at the scale's keypad, or another program, changes item 2.
  KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, 2000, 2000, 65536, 65536);
  ASSERT_NE(link, nullptr);
  KQ_SetFirstPLU();
  const std::string edited = PluBytes(2, 0.01);
  KQ_SetNextPLU(reinterpret_cast<const PluRecord *>(edited.data()));
  ASSERT_EQ(KQ_SetPLU(link), 1);
  KQ_Close(link);
  ASSERT_TRUE(SyncOnce());  // nothing to send: the service cannot know yet
  EXPECT_EQ((*ScalePrices(sim.Address()))[2], 0.01);
  ASSERT_TRUE(SyncOnce({}, /*verify=*/true));
  EXPECT_EQ(ScalePrices(sim.Address()), (Prices{{1, 1}, {2, 2}}));
  EXPECT_EQ(AuditHows("s1"), (std::vector<std::string>{"download", "drift:2", "repair:2", "repair"}));
  const auto rows = store_->AuditOf("s1", "plu");
  auto held = UnpackRecord(*rows[1].record, sizeof(PluRecord));
  ASSERT_TRUE(held);
  EXPECT_EQ(reinterpret_cast<const PluRecord *>(held->data())->Price, 0.01);
}

FLEET_ENGINES(FleetSimTest);

}  // namespace
}  // namespace vantrel::fleet
