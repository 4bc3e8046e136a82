// The store on both engines: what it refuses to open, that what belongs
// together is written together or not at all, and that a scale's lease
// lets one server at a time write its results.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "fleet_db.h"
#include "scratch_folder.h"
#include "store/fleet_store.h"
#include "store/migrations.h"
#include "store/postgres_database.h"
#include "store/postgres_target.h"
#include "store/service_lock.h"
#include "store/sqlite_database.h"

namespace vantrel::fleet {
namespace {

using test::ScratchFolder;

std::unique_ptr<FleetStore> Open(const std::string &path) {
  return std::make_unique<FleetStore>(std::make_unique<SqliteDatabase>(path));
}

void Sql(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

template <typename OpenFn>
std::string Refusal(OpenFn open) {
  try {
    open();
  } catch (const DbError &e) {
    return e.what();
  }
  return "opened";
}

std::string Refusal(const std::string &path) {
  return Refusal([&] { Open(path); });
}

ScaleConfig Scale(const std::string &name) {
  return ScaleConfig{0, name, "127.0.0.1", 1, "auto", 1024, 1000, true, {"g"}, ""};
}

// A database that fails the statements that write audit rows once armed,
// as a full disk or a lost connection would in the middle of a commit.
class FailingAudit : public Database {
 public:
  explicit FailingAudit(std::unique_ptr<Database> inner) : inner_(std::move(inner)) {}
  bool armed = false;

  Engine GetEngine() const override { return inner_->GetEngine(); }
  const std::string &Describe() const override { return inner_->Describe(); }
  DbOutcome Exec(std::string_view sql, const DbParams &params) override {
    Check(sql);
    return inner_->Exec(sql, params);
  }
  std::vector<DbOutcome> ExecAll(const std::vector<DbStatement> &statements) override {
    for (const DbStatement &s : statements) Check(s.sql);
    return inner_->ExecAll(statements);
  }
  std::vector<DbOutcome> ExecAllAndCommit(const std::vector<DbStatement> &statements) override {
    for (const DbStatement &s : statements) Check(s.sql);
    return inner_->ExecAllAndCommit(statements);
  }
  void Each(std::string_view sql, const DbParams &params,
            const std::function<void(const DbRow &)> &each) override {
    inner_->Each(sql, params, each);
  }
  void Script(std::string_view sql) override { inner_->Script(sql); }
  void Begin() override { inner_->Begin(); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  std::optional<int64_t> ChangeCounter() override { return inner_->ChangeCounter(); }
  int64_t ClockMs() override { return inner_->ClockMs(); }
  void LockUntilCommit(int64_t key) override { inner_->LockUntilCommit(key); }
  std::string_view SkipLocked() const override { return inner_->SkipLocked(); }
  void Notify() override { inner_->Notify(); }
  std::unique_ptr<ChangeListener> Listen(std::function<void()> changed) override {
    return inner_->Listen(std::move(changed));
  }

 private:
  void Check(std::string_view sql) {
    if (armed && sql.find("INSERT INTO audit") != std::string_view::npos)
      throw DbError("the disk is full");
  }
  std::unique_ptr<Database> inner_;
};

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    FLEET_DB_READY(db_);
    store_ = std::make_unique<FleetStore>(db_.Open());
  }
  int64_t AddScale(FleetStore &store, const std::string &name) {
    store.AddScales({Scale(name)});
    return store.FindScale(name)->id;
  }
  SyncCommit Commit(int64_t scaleId, const std::string &scale, int64_t attempt,
                    int64_t activation) {
    SyncCommit c;
    c.scaleId = scaleId;
    c.attemptId = attempt;
    c.endedAt = 20;
    c.result = "ok";
    c.held = {{"plu", Held{activation, "g", {{7, std::nullopt}}}}};
    c.audit = {AuditRow{0, 20, scale, "plu", "download", activation, "g", std::nullopt,
                        std::nullopt, attempt}};
    c.state.state = "ok";
    return c;
  }

  FleetDb db_{GetParam()};
  std::unique_ptr<FleetStore> store_;
  const LeaseHolder a_{"server-a", "token-a"};
  const LeaseHolder b_{"server-b", "token-b"};
};

TEST_P(StoreTest, BatchesTakeEffectInTheOrderOfTheirTimes) {
  auto stage = [&](int64_t at) {
    Batch b;
    b.table = "plu";
    b.effectiveAt = at;
    return store_->StageBatch(b, {{1, std::string("x\0y", 3)}, {2, std::nullopt}});
  };
  const int64_t late = stage(3000), early = stage(1000);
  stage(9000);
  EXPECT_EQ(store_->ActivateDue(5000), 2);
  EXPECT_EQ(store_->NextPendingTime(), 9000);
  auto active = store_->ActiveBatchesAfter(0);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].id, early);
  EXPECT_EQ(active[1].id, late);
  EXPECT_LT(*active[0].activation, *active[1].activation);
  EXPECT_EQ(store_->ActivateDue(5000), 0);
  EXPECT_EQ(store_->ActiveBatchesAfter(*active[1].activation).size(), 0u);
  // Records come back byte for byte, zero bytes and deletions included.
  auto records = store_->BatchRecords(early);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].record, std::string("x\0y", 3));
  EXPECT_FALSE(records[1].record);
}

TEST_P(StoreTest, ASyncIsCommittedWholeOrNotAtAll) {
  auto failing = std::make_unique<FailingAudit>(db_.Open());
  FailingAudit *db = failing.get();
  FleetStore store(std::move(failing));
  const int64_t id = AddScale(store, "s1");
  const int64_t attempt = store.BeginAttempts({"s1"}, 10, a_.name)[0];
  ASSERT_EQ(store.Claim({id}, a_, 60000), std::vector<int64_t>{id});
  db->armed = true;
  EXPECT_THROW(store.CommitAll({Commit(id, "s1", attempt, 4)}, a_), DbError);
  db->armed = false;
  EXPECT_TRUE(store.HeldTables(id).empty());
  EXPECT_TRUE(store.AuditOf("s1", "").empty());
  EXPECT_EQ(store.Attempts("s1", 5).at(0).result, "running");
  EXPECT_EQ(store.Leases().count(id), 1u) << "the lease goes with the commit, not before it";

  EXPECT_EQ(store.CommitAll({Commit(id, "s1", attempt, 4)}, a_), std::vector<bool>{true});
  auto held = store.HeldTables(id);
  ASSERT_EQ(held.count("plu"), 1u);
  EXPECT_EQ(held["plu"].activation, 4);
  EXPECT_EQ(held["plu"].differences.count(7), 1u);
  EXPECT_EQ(store.AuditOf("s1", "plu").size(), 1u);
  EXPECT_EQ(store.Attempts("s1", 5).at(0).result, "ok");
  EXPECT_EQ(store.State(id).server, "server-a");
  EXPECT_EQ(store.Leases().count(id), 0u);
}

TEST_P(StoreTest, OneServerAtATimeDrivesAScaleAndALateOneWritesNothing) {
  FleetStore other(db_.Open());  // the second server, on a connection of its own
  const int64_t s1 = AddScale(*store_, "s1"), s2 = AddScale(*store_, "s2"),
                s3 = AddScale(*store_, "s3");
  EXPECT_EQ(store_->Claim({s1, s2}, a_, 60000), (std::vector<int64_t>{s1, s2}));
  EXPECT_EQ(other.Claim({s1, s2, s3}, b_, 60000), std::vector<int64_t>{s3});
  EXPECT_EQ(other.Leases().at(s1).holder, "server-a");
  EXPECT_EQ(store_->Renew(a_, "", 0, 60000), (std::vector<int64_t>{s1, s2}));
  const int64_t attempt = store_->BeginAttempts({"s1"}, 10, a_.name)[0];
  EXPECT_EQ(other.CommitAll({Commit(s1, "s1", attempt, 9)}, b_), std::vector<bool>{false});
  EXPECT_TRUE(store_->HeldTables(s1).empty());

  // a's lease on s2 runs out while a syncs it: b takes the scale over and
  // confirms it; a's late result is not written over b's.
  store_->Release({s2}, a_);
  ASSERT_EQ(store_->Claim({s2}, a_, 1), std::vector<int64_t>{s2});
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<int64_t> taken;
  while (taken.empty() && std::chrono::steady_clock::now() < end)
    taken = other.Claim({s2}, b_, 60000);
  ASSERT_EQ(taken, std::vector<int64_t>{s2});
  const int64_t late = store_->BeginAttempts({"s2"}, 10, a_.name)[0];
  const int64_t newer = other.BeginAttempts({"s2"}, 11, b_.name)[0];
  EXPECT_EQ(store_->Attempts("s2", 2).at(1).result, "interrupted")
      << "b's start ends what a left running";
  EXPECT_EQ(other.CommitAll({Commit(s2, "s2", newer, 5)}, b_), std::vector<bool>{true});
  EXPECT_EQ(store_->CommitAll({Commit(s2, "s2", late, 3)}, a_), std::vector<bool>{false});
  EXPECT_EQ(store_->HeldTables(s2).at("plu").activation, 5);
  EXPECT_EQ(store_->State(s2).server, "server-b");
  ASSERT_EQ(store_->AuditOf("s2", "plu").size(), 1u);
  EXPECT_EQ(store_->AuditOf("s2", "plu")[0].attemptId, newer);
  const auto servers = other.Servers(60000);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].name, "server-a");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(FleetStore, RefusesWhatIsNotItsOwnDatabaseAndKeepsItUntouched) {
  ScratchFolder folder;
  const std::string text = folder.Write("notes.db", "shopping list\n");
  EXPECT_NE(Refusal(text).find("not a database"), std::string::npos) << Refusal(text);

  const std::string other = folder.Path("other.db");
  Sql(other, "CREATE TABLE customers (id INTEGER)");
  EXPECT_NE(Refusal(other).find("another program"), std::string::npos);

  const std::string newer = folder.Path("newer.db");
  Open(newer);
  Sql(newer, "UPDATE fleet_meta SET value = '99' WHERE name = 'schema_version'");
  EXPECT_NE(Refusal(newer).find("newer than this vantrel-fleet"), std::string::npos)
      << Refusal(newer);

  const std::string fresh = folder.Path("fresh.db");
  Open(fresh)->AddScales({Scale("s1")});
  struct stat mode {};
  ASSERT_EQ(::stat(fresh.c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0600u);  // it holds the audit: its owner's only
  auto again = Open(fresh);               // the second start migrates nothing and keeps the scale
  ASSERT_EQ(again->Scales().size(), 1u);
  EXPECT_EQ(again->Scales()[0].groups, std::vector<std::string>{"g"});
}

TEST(FleetStore, AFileOfTheFirstSchemaIsBroughtUpToDateWithItsScalesLeasable) {
  ScratchFolder folder;
  const std::string path = folder.Path("v1.db");
  Sql(path,
      "CREATE TABLE fleet_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "INSERT INTO fleet_meta VALUES ('program', 'vantrel-fleet'), ('schema_version', '1');"
      "CREATE TABLE scales (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, address TEXT NOT NULL, "
      "port INTEGER NOT NULL, mode TEXT NOT NULL, buffer_size INTEGER NOT NULL, timeout_ms INTEGER NOT NULL, "
      "enabled INTEGER NOT NULL, info TEXT NOT NULL, added_at BIGINT NOT NULL);"
      "CREATE TABLE scale_groups (scale_id BIGINT, group_name TEXT, PRIMARY KEY (scale_id, group_name));"
      "CREATE TABLE scale_state (scale_id BIGINT PRIMARY KEY, state TEXT NOT NULL, failures INTEGER NOT NULL, "
      "next_retry_at BIGINT, last_error TEXT NOT NULL, last_confirmed_at BIGINT, last_verified_at BIGINT, "
      "check_first INTEGER NOT NULL);"
      "CREATE TABLE sync_attempts (id INTEGER PRIMARY KEY, scale_name TEXT NOT NULL, started_at BIGINT NOT NULL, "
      "ended_at BIGINT, records_sent BIGINT NOT NULL, result TEXT NOT NULL, error TEXT NOT NULL);"
      "CREATE TABLE batches (id INTEGER PRIMARY KEY, table_name TEXT NOT NULL, scope_kind TEXT NOT NULL, "
      "scope_name TEXT NOT NULL, effective_at BIGINT NOT NULL, staged_at BIGINT NOT NULL, source TEXT NOT NULL, "
      "replaces INTEGER NOT NULL, puts BIGINT NOT NULL, deletes BIGINT NOT NULL, activation BIGINT UNIQUE);"
      "INSERT INTO scales VALUES (7, 'old', '127.0.0.1', 1, 'auto', 1024, 1000, 1, '', 0);"
      "INSERT INTO scale_state VALUES (7, 'ok', 0, NULL, '', 5, NULL, 0);");
  auto store = Open(path);
  EXPECT_EQ(store->State(7).state, "ok");
  EXPECT_EQ(store->Claim({7}, {"a", "t"}, 60000), std::vector<int64_t>{7});
  EXPECT_EQ(store->Scales().at(0).codePage, "GBK");
}

TEST(FleetStore, OneServiceAtATimeOnAFileAndAKilledOnesAttemptsEndAsInterrupted) {
  ScratchFolder folder;
  const std::string path = folder.Path("fleet.db");
  {
    ServiceLock first(path);
    try {
      ServiceLock second(path);
      ADD_FAILURE() << "a second lock was taken";
    } catch (const DbError &e) {
      EXPECT_NE(std::string(e.what()).find("another vantrel-fleet"), std::string::npos) << e.what();
    }
  }
  ServiceLock again(path);  // free once the first holder is gone
  auto store = Open(path);
  store->AddScales({Scale("s1")});
  const int64_t id = store->Scales()[0].id;
  store->Claim({id}, {"old", "old-token"}, 60000);
  store->BeginAttempts({"s1"}, 10);
  store->TakeOverAlone(20);
  EXPECT_EQ(store->Attempts("s1", 1).at(0).result, "interrupted");
  EXPECT_TRUE(store->Leases().empty());
}

TEST(FleetStore, TellsPostgresTargetsFromFilesAndNeverPrintsTheirPassword) {
  struct Case {
    std::string where;
    bool postgres;
    std::string shown;
    bool password;
  } cases[] = {
      {"fleet.db", false, "", false},
      {"/var/lib/a=b/fleet.db", false, "", false},
      {"postgresql://fleet@db1:5433/chain", true, "postgresql://fleet@db1:5433/chain", false},
      {"postgres://fleet:s3cret@db1/chain?sslmode=require", true, "postgresql://fleet@db1/chain",
       true},
      {"host=db1 dbname=chain user=fleet password=s3cret", true, "postgresql://fleet@db1/chain",
       true},
      {"postgresql://", true, "postgresql://", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsPostgresTarget(c.where), c.postgres) << c.where;
    if (!c.postgres) continue;
    EXPECT_EQ(DescribeTarget(c.where), c.shown) << c.where;
    EXPECT_EQ(TargetHasPassword(c.where), c.password) << c.where;
  }
}

// PostgreSQL alone: what the servers' role may not do, rows another
// transaction is claiming, notifications, and a database that goes away.
class PostgresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::PgCluster::Available(why_)) GTEST_SKIP() << why_;
    pg_ = test::PgCluster::Start({}, why_);
    ASSERT_TRUE(pg_) << why_;
  }
  std::string why_;
  std::unique_ptr<test::PgCluster> pg_;
};

TEST_F(PostgresStore, TheServersRoleCannotMakeTheSchemaAndAWrongPasswordIsNotShown) {
  const std::string refusal =
      Refusal([&] { FleetStore(std::make_unique<PostgresDatabase>(pg_->ServerUrl())); });
  EXPECT_NE(refusal.find("permission denied"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("vantrel-fleet init, as the role that owns it"), std::string::npos)
      << refusal;
  pg_->Init();
  FleetStore(std::make_unique<PostgresDatabase>(pg_->ServerUrl())).AddScales({Scale("s1")});

  PostgresDatabase admin(pg_->AdminUrl());
  admin.Script("UPDATE fleet.fleet_meta SET value = '99' WHERE name = 'schema_version'");
  const std::string newer =
      Refusal([&] { FleetStore(std::make_unique<PostgresDatabase>(pg_->ServerUrl())); });
  EXPECT_NE(newer.find("newer than this vantrel-fleet"), std::string::npos) << newer;

  const std::string url =
      "postgresql://vantrel_fleet:not-the-password@127.0.0.1:" + std::to_string(pg_->Port()) +
      "/vantrel_fleet";
  const std::string wrong = Refusal([&] { PostgresDatabase db(url); });
  EXPECT_NE(wrong.find("password authentication failed"), std::string::npos) << wrong;
  EXPECT_EQ(wrong.find("not-the-password"), std::string::npos) << wrong;
}

TEST_F(PostgresStore, AClaimPassesOverTheScalesAnotherServerIsClaimingAndWaitsForNone) {
  pg_->Init();
  FleetStore store(
      std::make_unique<PostgresDatabase>(pg_->ServerUrl() + "?options=-cstatement_timeout%3D3000"));
  store.AddScales({Scale("s1"), Scale("s2")});
  const int64_t s1 = store.FindScale("s1")->id, s2 = store.FindScale("s2")->id;
  PostgresDatabase claiming(pg_->AdminUrl());
  claiming.Begin();
  claiming.Exec("SELECT scale_id FROM fleet.scale_leases WHERE scale_id = $1 FOR UPDATE", {s1});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store.Claim({s1, s2}, {"b", "tb"}, 60000), std::vector<int64_t>{s2});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  claiming.Rollback();
  EXPECT_EQ(store.Claim({s1}, {"b", "tb"}, 60000), std::vector<int64_t>{s1});
}

TEST_F(PostgresStore, ABatchWakesEveryListenerAndTheStoreOutlivesARestartOfTheDatabase) {
  pg_->Init();
  FleetStore listening(std::make_unique<PostgresDatabase>(pg_->ServerUrl()));
  FleetStore staging(std::make_unique<PostgresDatabase>(pg_->ServerUrl()));
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  auto listener = listening.Listen([&] {
    std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
  });
  ASSERT_TRUE(listener);
  auto waitFor = [&](int n) {
    std::unique_lock lock(mutex);
    return woken.wait_for(lock, std::chrono::seconds(15), [&] { return wakes >= n; });
  };
  ASSERT_TRUE(waitFor(1));  // the first connect
  const int64_t before = listening.ChangeCounter();
  Batch b;
  b.table = "plu";
  staging.StageBatch(b, {{1, std::string("x")}});
  EXPECT_TRUE(waitFor(2)) << "no notification of the batch";
  EXPECT_NE(listening.ChangeCounter(), before);

  ASSERT_TRUE(pg_->Restart(why_)) << why_;
  // The first use finds the broken connection; the next opens a new one.
  try {
    listening.Batches();
  } catch (const DbUnavailable &) {
  }
  EXPECT_EQ(listening.Batches().size(), 1u);
  EXPECT_TRUE(waitFor(3)) << "the listener did not come back";
  EXPECT_TRUE(listener->Live());
}

}  // namespace
}  // namespace vantrel::fleet
