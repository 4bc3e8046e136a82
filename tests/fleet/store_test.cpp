// The store on a SQLite file in a scratch folder: what it refuses to open,
// and that what belongs together is written together or not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "scratch_folder.h"
#include "store/fleet_store.h"
#include "store/migrations.h"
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
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

std::string Refusal(const std::string &path) {
  try {
    Open(path);
  } catch (const DbError &e) {
    return e.what();
  }
  return "opened";
}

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
  EXPECT_NE(Refusal(newer).find("newer than this vantrel-fleet"), std::string::npos) << Refusal(newer);

  const std::string fresh = folder.Path("fresh.db");
  Open(fresh)->AddScales({ScaleConfig{0, "s1", "127.0.0.1", 1, "auto", 1024, 1000, true, {"g"}, ""}});
  struct stat mode {};
  ASSERT_EQ(::stat(fresh.c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0600u);  // it holds the audit: its owner's only
  auto again = Open(fresh);  // the second start migrates nothing and keeps the scale
  ASSERT_EQ(again->Scales().size(), 1u);
  EXPECT_EQ(again->Scales()[0].groups, std::vector<std::string>{"g"});
}

TEST(FleetStore, BatchesTakeEffectInTheOrderOfTheirTimes) {
  ScratchFolder folder;
  auto store = Open(folder.Path("fleet.db"));
  auto stage = [&](int64_t at) {
    Batch b;
    b.table = "plu";
    b.effectiveAt = at;
    return store->StageBatch(b, {{1, std::string("x")}});
  };
  const int64_t late = stage(3000), early = stage(1000), never = stage(9000);
  EXPECT_EQ(store->ActivateDue(5000), 2);
  EXPECT_EQ(store->NextPendingTime(), 9000);
  auto active = store->ActiveBatchesAfter(0);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].id, early);
  EXPECT_EQ(active[1].id, late);
  EXPECT_LT(*active[0].activation, *active[1].activation);
  EXPECT_EQ(store->ActivateDue(5000), 0);
  EXPECT_EQ(store->ActiveBatchesAfter(*active[1].activation).size(), 0u);
  (void)never;
}

TEST(FleetStore, ASyncIsCommittedWholeOrNotAtAll) {
  ScratchFolder folder;
  auto store = Open(folder.Path("fleet.db"));
  store->AddScales({ScaleConfig{0, "s1", "127.0.0.1", 1, "auto", 1024, 1000, true, {}, ""}});
  const int64_t id = store->Scales()[0].id;
  const int64_t attempt = store->BeginAttempts({"s1"}, 10)[0];
  SyncCommit good;
  good.scaleId = id;
  good.attemptId = attempt;
  good.endedAt = 20;
  good.result = "ok";
  good.held = {{"plu", Held{4, "", {{7, std::nullopt}}}}};
  good.audit = {AuditRow{0, 20, "s1", "plu", "verify", 4, "", std::nullopt, std::nullopt, attempt}};
  good.state.state = "ok";
  SyncCommit broken = good;
  broken.scaleId = 999;  // no such scale: the whole transaction must go
  broken.held = {{"dept", Held{5, "", {}}}};
  EXPECT_THROW(store->CommitAll({good, broken}), DbError);
  EXPECT_TRUE(store->HeldTables(id).empty());
  EXPECT_TRUE(store->AuditOf("s1", "").empty());

  store->CommitAll({good});
  auto held = store->HeldTables(id);
  ASSERT_EQ(held.count("plu"), 1u);
  EXPECT_EQ(held["plu"].activation, 4);
  EXPECT_EQ(held["plu"].differences.count(7), 1u);
  EXPECT_EQ(store->AuditOf("s1", "plu").size(), 1u);
  EXPECT_EQ(store->Attempts("s1", 5).at(0).result, "ok");
}

TEST(FleetStore, OneServiceAtATimeAndAKilledOnesAttemptsEndAsInterrupted) {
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
  store->BeginAttempts({"s1"}, 10);
  store->EndInterruptedAttempts(20);
  EXPECT_EQ(store->Attempts("s1", 1).at(0).result, "interrupted");
}

}  // namespace
}  // namespace vantrel::fleet
