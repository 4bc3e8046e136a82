// The reconciler against simulated scales: batches reach the scales of
// their scope, wait for their time, survive scales that are away, stalled
// or emptied, and the audit says what each scale held.
#include <cstdio>
#include <cstring>

#include "fleet_sim_fixture.h"
#include "serve/fleet_status.h"
#include "sim_files.h"
#include "store/postgres_database.h"

namespace vantrel::fleet {

namespace {

using test::SimProcess;

// What the host sent, as the simulator logged it: record lines by their
// table's code alone.
std::vector<std::string> HostLines(const std::string &log) {
  std::vector<std::string> lines;
  // The three characters " < " mark a line the host sent, and what follows them up to the newline
  // is kept. The log spells a tab as a backslash and a t, so the patterns in these tests hold
  // "\\t", not a real tab.
  for (std::size_t at = log.find(" < "); at != std::string::npos; at = log.find(" < ", at + 1)) {
    std::string line = log.substr(at + 3, log.find('\n', at) - at - 3);
    // UPL, DWL and END lines keep their arguments, so a test can tell an UPL of INF from one of
    // TIM. Another line is cut at its first tab: "PLU\t7\t..." becomes "PLU". Without a tab, find
    // gives npos and the line stays whole.
    if (line.rfind("UPL", 0) != 0 && line.rfind("DWL", 0) != 0 && line.rfind("END", 0) != 0) {
      line = line.substr(0, line.find("\\t"));
    }
    lines.push_back(line);
  }
  return lines;
}

TEST_P(FleetSimTest, ABatchReachesTheScalesOfItsScopeAndTheMostSpecificScopeWins) {
  SimProcess sims({"--count", "3"});
  AddScale("s1", sims.Address(0), {"shop-1"});
  AddScale("s2", sims.Address(1), {"shop-1"});
  AddScale("s3", sims.Address(2), {"shop-2"});
  // All three scales start from this batch. The group batch then raises item 2 for s1 and s2, and
  // the scale batch lowers item 1 for s2 alone.
  StagePlu({ScopeKind::All, ""}, {{1, 1.00}, {2, 2.00}});
  StagePlu({ScopeKind::Group, "shop-1"}, {{2, 2.50}});
  StagePlu({ScopeKind::Scale, "s2"}, {{1, 0.99}});
  StagePlu({ScopeKind::Group, "shop-9"}, {{3, 3.00}});  // a group no scale is in
  ASSERT_TRUE(SyncOnce());
  EXPECT_EQ(ScalePrices(sims.Address(0)), (Prices{{1, 1.00}, {2, 2.50}}));
  // Item 1 is in the All batch at 1.00 and in s2's own at 0.99; item 2 is in All at 2.00 and in
  // shop-1's at 2.50. The narrower scope wins item by item, so s2 holds prices from two batches.
  EXPECT_EQ(ScalePrices(sims.Address(1)), (Prices{{1, 0.99}, {2, 2.50}}));
  EXPECT_EQ(ScalePrices(sims.Address(2)), (Prices{{1, 1.00}, {2, 2.00}}));
  for (const char *s : {"s1", "s2", "s3"}) {
    EXPECT_EQ(ViewOf(s).shownState, "ok") << s;
    // There is a single "download" for s2 too, though three batches bear on it.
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
  // The log grows across syncs. Its size here marks where the next exchange begins, so the first
  // download of 50 records stays out of the checks below.
  const std::size_t before = test::ReadFile(dir.Path("sim.log")).size();
  // Three records are staged, but item 8 already has the price 8 on the scale. That leaves 7 and
  // 51, the two "PLU" entries in the expected exchange.
  StagePlu({ScopeKind::All, ""}, {{7, 70.5}, {8, 8}, {51, 51}});  // 8 is unchanged
  ASSERT_TRUE(SyncOnce());
  const std::string log = test::ReadFile(dir.Path("sim.log")).substr(before);
  EXPECT_NE(log.find(" < PLU\\t7\\t"), std::string::npos);
  EXPECT_NE(log.find(" < PLU\\t51\\t"), std::string::npos);
  // The whole exchange: the information (the connect's read, then the
  // service's own, which tells a replaced scale), the two records, the
  // download's confirmation and the close's clock read; nothing more.
  const std::vector<std::string> sync = {
      "UPL\\tINF\\t", "UPL\\tEND\\t", "UPL\\tINF\\t", "UPL\\tEND\\t", "DWL\\tPLU\\t", "PLU", "PLU",
      "END\\tPLU\\t", "UPL\\tTIM\\t", "UPL\\tEND\\t", "UPL\\tTIM\\t", "UPL\\tEND\\t"};
  // HostLines drops the item numbers, so this pins the number and place of the record lines; the
  // two searches above pin which items they are.
  EXPECT_EQ(HostLines(log), sync) << log;

  // The batch has no records to put and one deletion, item 3.
  StagePlu({ScopeKind::All, ""}, {}, 0, {3});
  ASSERT_TRUE(SyncOnce());
  // Skips both earlier exchanges: before bytes up to the first sync's end, then the length of the
  // second's.
  const std::string clear = test::ReadFile(dir.Path("sim.log")).substr(before + log.size());
  EXPECT_NE(clear.find(" < CLR\\tPLU\\t0\\t"), std::string::npos) << clear;
  // The first batch gave 50 items, 51 made it 51, and dropping 3 leaves 50. The table is cleared
  // first, so the items that did not change must be sent again too.
  EXPECT_EQ(CountLines(clear, " < PLU\\t"), 50u);
  auto held = ScalePrices(sim.Address());
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), 50u);
  EXPECT_EQ(held->count(3), 0u);
  // The price comes from the second batch, not the first: the resend is built from all batches
  // taken together.
  EXPECT_EQ((*held)[7], 70.5);
}

TEST_P(FleetSimTest, ABatchWaitsForItsTimeAndWakesTheServiceWhenItComes) {
  SimProcess sim;
  AddScale("s1", sim.Address());
  StagePlu({ScopeKind::All, ""}, {{1, 1}});
  // The time must lie far enough ahead for the first batch to arrive before it, or the wait cannot
  // be observed.
  const int64_t at = NowMs() + 1200;
  StagePlu({ScopeKind::All, ""}, {{1, 2}}, at);
  // The running service is used here instead of SyncOnce, because the test is about it waking by
  // itself: nothing prods it between the two batches.
  Reconciler reconciler(*store_, Options());
  reconciler.Start();
  ASSERT_TRUE(Eventually([&] { return ScalePrices(sim.Address()) == Prices{{1, 1}}; }));
  EXPECT_LT(NowMs(), at) << "the machine was too slow to see the wait";
  ASSERT_TRUE(Eventually([&] { return ScalePrices(sim.Address()) == Prices{{1, 2}}; }));
  // The new price was seen no earlier than its time. Together with the check above, which saw the
  // old price before that time, this shows the batch was held back and then sent.
  EXPECT_GE(NowMs(), at);
  reconciler.Stop();
}

TEST_P(FleetSimTest, AScaleThatIsDownGetsTheBatchWhenItComesBack) {
  test::TempDir dir;
  // The state directory outlives the process, so the simulator started later can take up what this
  // one held.
  auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--state", dir.Path("state")});
  // Copied because the address is needed after sim is reset, both to listen there again and to
  // read the scale.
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
    // Two failures, not one, show that the service went on trying after the first.
    return v.at(0).shownState == "unreachable" && v.at(0).state.failures >= 2;
  }));
  EXPECT_NE(reconciler.View().at(0).state.lastError.find("cannot connect to " + address),
            std::string::npos)
      << reconciler.View().at(0).state.lastError;
  // The scale is registered under its old address, so the new process must listen on exactly that
  // one for the service to find it.
  sim = std::make_unique<SimProcess>(
      std::vector<std::string>{"--state", dir.Path("state"), "--listen", address});
  ASSERT_TRUE(Eventually([&] { return reconciler.View().at(0).shownState == "ok"; }));
  reconciler.Stop();
  // Item 1 went out before the outage and item 2 was staged during it; both must be there.
  EXPECT_EQ(ScalePrices(address), (Prices{{1, 1}, {2, 2}}));
}

TEST_P(FleetSimTest, AStalledScaleIsFailingAndRetriedWhileTheOthersFinish) {
  // The fault options count scales from 1 while Address counts from 0: fault scale 2 is
  // Address(1), which the loop below names s2.
  SimProcess sims({"--count", "3", "--stall-after", "3", "--fault-scale", "2"});
  for (int i = 0; i < 3; ++i) {
    std::string name = "s";
    name += std::to_string(i + 1);
    // The 600 is this scale's timeout in milliseconds, the figure that comes back in the error
    // checked below.
    AddScale(name, sims.Address(i), {}, 600);
  }
  StagePlu({ScopeKind::All, ""}, {{1, 1}, {2, 2}});
  // One failing scale makes the whole pass false, yet s1 and s3 must still have been brought up to
  // date in it.
  EXPECT_FALSE(SyncOnce());
  EXPECT_EQ(ScalePrices(sims.Address(0)), (Prices{{1, 1}, {2, 2}}));
  EXPECT_EQ(ScalePrices(sims.Address(2)), (Prices{{1, 1}, {2, 2}}));
  const ScaleView stalled = ViewOf("s2");
  EXPECT_EQ(stalled.shownState, "failing");
  // Both records still count as pending, since the stalled scale confirmed neither.
  EXPECT_EQ(stalled.pending, 2);
  EXPECT_NE(stalled.state.lastError.find("no answer within 600 ms"), std::string::npos)
      << stalled.state.lastError;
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
  // This simulator was given no state directory, so what it held ends with it and its successor
  // starts empty.
  sim.reset();
  sim = std::make_unique<SimProcess>(std::vector<std::string>{"--listen", address});
  ASSERT_EQ(ScalePrices(address), Prices{});
  // With verify the tables are read back and compared, instead of relying on what the service
  // recorded at the first download.
  ASSERT_TRUE(SyncOnce({}, /*verify=*/true));
  EXPECT_EQ(ScalePrices(address), (Prices{{1, 1}, {2, 2}, {3, 3}}));
  // Each missing item counts as drift. Item 1 must be reported once, and the audit must end with
  // the repair that put the records back.
  const auto hows = AuditHows("s1");
  EXPECT_EQ(std::count(hows.begin(), hows.end(), "drift:1"), 1) << ::testing::PrintToString(hows);
  EXPECT_EQ(hows.back(), "repair");
}

TEST_P(FleetSimTest, ARepairCutShortAfterItsClearLeavesTheTableUnknownAndTheNextSyncSendsItWhole) {
  test::TempDir dir;
  // The third connection (the verify's) closes once the repair's clear is
  // confirmed, before its records.
  SimProcess sim({"--close-after", "10", "--fault-conn", "3", "--log", dir.Path("sim.log")});
  AddScale("s1", sim.Address());
  StagePlu({ScopeKind::All, ""}, {{1, 1}, {2, 2}, {3, 3}});
  // This sync is connection 1 and the test's own link below is connection 2, which makes the
  // verify connection 3, the one with the fault. Reading the scale in between would take a number
  // and move the fault elsewhere.
  ASSERT_TRUE(SyncOnce());
  // Behind the service's back the scale comes to hold item 1 alone.
  KQ_Link *link = KQ_Connect(sim.Address().c_str(), 2000, 2000, 2000, 65536, 65536);
  ASSERT_NE(link, nullptr);
  ASSERT_EQ(KQ_ClearPLU(link, 0), 1);
  // The list is built without the link and goes out with KQ_SetPLU(link). The string one must live
  // until then, as the record pointer points into its bytes.
  KQ_SetFirstPLU();
  const std::string one = PluBytes(1, 1);
  KQ_SetNextPLU(reinterpret_cast<const PluRecord *>(one.data()));
  ASSERT_EQ(KQ_SetPLU(link), 1);
  KQ_Close(link);
  EXPECT_FALSE(SyncOnce({}, /*verify=*/true));
  const std::string log = test::ReadFile(dir.Path("sim.log"));
  ASSERT_NE(log.find("conn 3 < CLR\\tPLU\\t0\\t"), std::string::npos) << log;
  // Shows that the cut fell between the clear and the records: the log has the clear, and the
  // table is empty.
  ASSERT_EQ(ScalePrices(sim.Address()), Prices{}) << log;
  // No verify is asked for. The interrupted repair itself must have left a mark that the table's
  // content is unknown, or this sync would find nothing to send.
  ASSERT_TRUE(SyncOnce());
  EXPECT_EQ(ScalePrices(sim.Address()), (Prices{{1, 1}, {2, 2}, {3, 3}}));
  // Item 1 matched the fleet's record when it was read back, so 2 and 3 alone drifted. "lost"
  // stands for the repair that was cut short, and the last "download" is the whole table sent
  // again.
  EXPECT_EQ(AuditHows("s1"),
            (std::vector<std::string>{"download", "lost", "drift:2", "drift:3", "download"}));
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
  // There is no clear before this, so item 1 stays as it was and item 2 is the one difference.
  KQ_SetNextPLU(reinterpret_cast<const PluRecord *>(edited.data()));
  ASSERT_EQ(KQ_SetPLU(link), 1);
  KQ_Close(link);
  ASSERT_TRUE(SyncOnce());  // nothing to send: the service cannot know yet
  EXPECT_EQ((*ScalePrices(sim.Address()))[2], 0.01);
  ASSERT_TRUE(SyncOnce({}, /*verify=*/true));
  EXPECT_EQ(ScalePrices(sim.Address()), (Prices{{1, 1}, {2, 2}}));
  EXPECT_EQ(AuditHows("s1"),
            (std::vector<std::string>{"download", "drift:2", "repair:2", "repair"}));
  const auto rows = store_->AuditOf("s1", "plu");
  // This row keeps the record as it was found on the scale, with the price 0.01 and not the
  // fleet's 2. UnpackRecord needs the record's size to restore the layout.
  auto held = UnpackRecord(*rows[1].record, sizeof(PluRecord));
  ASSERT_TRUE(held);
  EXPECT_EQ(reinterpret_cast<const PluRecord *>(held->data())->Price, 0.01);
}

// The Name bytes each PLU has on the scale at address, as the scale keeps
// them: the library passes texts through as they are.
std::map<int, std::string> ScaleNames(const std::string &address) {
  std::map<int, std::string> names;
  KQ_Link *link = KQ_Connect(address.c_str(), 2000, 2000, 2000, 65536, 65536);
  // A failed connection and a scale without PLUs both give an empty map.
  if (!link) return names;
  PluRecord r;
  if (KQ_GetPLU(link, 0)) {
    // The count from KQ_GetFirstPLU bounds the loop, which also ends early when KQ_GetNextPLU
    // returns 0.
    for (int n = KQ_GetFirstPLU(link); n > 0 && KQ_GetNextPLU(link, &r); --n)
      names[r.Number] = r.Name;
  }
  KQ_Close(link);
  return names;
}

// A PLU whose Name is the UTF-8 text name, as the fleet keeps it.
BatchRecord NamedPlu(int number, const std::string &name) {
  std::string bytes = PluBytes(number, number);
  PluRecord *r = reinterpret_cast<PluRecord *>(bytes.data());
  // Clearing the whole field leaves no bytes of an earlier name behind the new one. At most size -
  // 1 bytes are then copied, so the text always ends in a zero byte.
  std::memset(r->Name, 0, sizeof r->Name);
  std::memcpy(r->Name, name.data(), std::min(name.size(), sizeof r->Name - 1));
  return {number, StoredRecord("plu", bytes)};
}

const std::string kCafe = "Caf\xc3\xa9";                 // "Café"
const std::string kApples = "\xe8\x8b\xb9\xe6\x9e\x9c";  // two Han characters, "apples"

TEST_P(FleetSimTest, EachScaleOfAScopeGetsTheTextsInItsOwnCodePage) {
  // The same é is two bytes in GBK (a8 a6), two in UTF-8 (c3 a9) and one in ISO-8859-1 (e9). The
  // name "utf-8" shows that lower case is accepted.
  struct Case {
    const char *codePage;
    std::string cafe;  // what the scale must hold
  } cases[] = {
      {"GBK", "Caf\xa8\xa6"},
      {"utf-8", kCafe},
      {"ISO-8859-1", "Caf\xe9"},
  };
  SimProcess sims({"--count", "3"});
  for (int i = 0; i < 3; ++i)
    AddScale(std::string("s-") + cases[i].codePage, sims.Address(i), {}, 2000, cases[i].codePage);
  Batch b;
  b.table = "plu";
  b.stagedAt = NowMs();
  b.puts = 2;
  // One batch serves all three scales. Its texts are staged as UTF-8, and the conversion happens
  // per scale.
  store_->StageBatch(b, {NamedPlu(1, kCafe), NamedPlu(2, "plain ASCII")});
  ASSERT_TRUE(SyncOnce());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ScaleNames(sims.Address(i)),
              (std::map<int, std::string>{{1, cases[i].cafe}, {2, "plain ASCII"}}))
        << cases[i].codePage;
  }
  // What each holds is what the fleet meant: a read-back finds no drift.
  ASSERT_TRUE(SyncOnce({}, /*verify=*/true));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(AuditHows(std::string("s-") + cases[i].codePage),
              (std::vector<std::string>{"download", "verify"}));
  }
}

TEST_P(FleetSimTest, AScaleAddedLaterWhoseCodePageCannotCarryATextFailsThatTableAlone) {
  SimProcess sims({"--count", "2"});
  AddScale("han", sims.Address(0));
  Batch b;
  b.table = "plu";
  b.stagedAt = NowMs();
  b.puts = 2;
  store_->StageBatch(b, {NamedPlu(1, "Pears"), NamedPlu(7, kApples)});
  b.table = "dept";
  DeptRecord d;
  // The record is initialised before its number and name are set, so the other fields have defined
  // values.
  KQ_InitDept(&d);
  d.Number = 3;
  std::snprintf(d.Name, sizeof d.Name, "Fruit");
  store_->StageBatch(
      b, {{3, StoredRecord("dept", std::string(reinterpret_cast<const char *>(&d), sizeof d))}});
  // This passes because the one scale so far can carry both texts. The scale that cannot is added
  // after staging, so the trouble can show no earlier than its own sync.
  ASSERT_TRUE(SyncOnce());
  AddScale("latin", sims.Address(1), {}, 2000, "ISO-8859-1");
  EXPECT_FALSE(SyncOnce());
  const ScaleView v = ViewOf("latin");
  EXPECT_EQ(v.shownState, "failing");
  EXPECT_NE(v.state.lastError.find("plu 7, field Name: code page ISO-8859-1 cannot carry"),
            std::string::npos)
      << v.state.lastError;
  EXPECT_EQ(ScaleNames(sims.Address(1)),
            (std::map<int, std::string>{}));  // nothing of plu, not even item 1
  EXPECT_EQ(ViewOf("han").shownState, "ok");
  // These four bytes are kApples in GBK, the code page of a scale added without naming one.
  EXPECT_EQ(ScaleNames(sims.Address(0)),
            (std::map<int, std::string>{{1, "Pears"}, {7, "\xc6\xbb\xb9\xfb"}}));
  // Its other table went: only the one it cannot hold waits.
  std::vector<std::string> tables;
  for (const AuditRow &a : store_->AuditOf("latin", "")) tables.push_back(a.table + ":" + a.how);
  EXPECT_EQ(tables, std::vector<std::string>{"dept:download"});
}

TEST_P(FleetSimTest, ADatabaseOfThePreviousSchemaKeepsWhatItsBatchesMeant) {
  SimProcess sims({"--count", "2"});
  AddScale("old", sims.Address(0));
  // A batch as the previous version kept it: the record's own layout, its
  // texts in GBK, the code page every scale had then.
  std::string bytes = PluBytes(1, 1);
  std::snprintf(reinterpret_cast<PluRecord *>(bytes.data())->Name, 256, "\xc6\xbb\xb9\xfb");
  Batch b;
  b.table = "plu";
  b.stagedAt = NowMs();
  b.puts = 1;
  // Tells the store which code page the record's texts are in, since these bytes are GBK and not
  // UTF-8.
  b.textForm = "GBK";
  store_->StageBatch(b, {{1, PackRecord(bytes)}});
  // The schema is changed by its owner, as vantrel-fleet init does it.
  const auto owner = [&]() -> std::unique_ptr<Database> {
    if (db_.Cluster()) return std::make_unique<PostgresDatabase>(db_.Cluster()->OwnerUrl());
    return db_.Open();
  };
  // Takes away the two newer columns and sets the version back to 2, so the next store opened
  // finds a database of the older form.
  owner()->Script(
      "ALTER TABLE scales DROP COLUMN code_page; ALTER TABLE batches DROP COLUMN text_form; "
      "UPDATE fleet_meta SET value = '2' WHERE name = 'schema_version'");
  // The temporary store is made for what its constructor does, bringing the schema up to date as
  // the owner, and is gone at the end of the statement. The fixture's store is then opened anew on
  // the result.
  FleetStore{owner()};
  store_ = std::make_unique<FleetStore>(db_.Open());
  EXPECT_EQ(store_->Scales().at(0).codePage, "GBK");
  AddScale("new", sims.Address(1), {}, 2000, "UTF-8");
  ASSERT_TRUE(SyncOnce());
  // The old scale gets back the very GBK bytes staged, while the new one gets the same text as
  // UTF-8: c6 bb b9 fb becomes e8 8b b9 e6 9e 9c.
  EXPECT_EQ(ScaleNames(sims.Address(0)), (std::map<int, std::string>{{1, "\xc6\xbb\xb9\xfb"}}));
  EXPECT_EQ(ScaleNames(sims.Address(1)), (std::map<int, std::string>{{1, kApples}}));
}

FLEET_ENGINES(FleetSimTest);

}  // namespace
}  // namespace vantrel::fleet
