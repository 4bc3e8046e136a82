// The database a fleet test runs on, for the suites that run the same
// tests on both engines: a SQLite file in a scratch folder, or a
// PostgreSQL server of the test's own, its schema made by the owner's role
// (as `vantrel-fleet init` makes it) and everything else done as the
// servers' role.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pg_cluster.h"
#include "scratch_folder.h"
#include "store/database.h"

namespace vantrel::fleet {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend> &info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

class FleetDb {
 public:
  explicit FleetDb(Backend backend);
  // Why the test cannot run on this engine here (it skips); empty when it can.
  const std::string &Unavailable() const { return unavailable_; }
  // Why the engine did not start although it should have (the test fails).
  const std::string &Failed() const { return failed_; }
  Backend GetBackend() const { return backend_; }
  // The --db value.
  std::string Target() const;
  std::unique_ptr<Database> Open() const;
  test::PgCluster *Cluster() const { return pg_.get(); }
  const test::ScratchFolder &Folder() const { return folder_; }

 private:
  Backend backend_;
  test::ScratchFolder folder_;
  std::unique_ptr<test::PgCluster> pg_;
  std::string unavailable_;
  std::string failed_;
};

}  // namespace vantrel::fleet

// First in a test or its SetUp: skips where the engine cannot be had here.
#define FLEET_DB_READY(db)                                               \
  do {                                                                   \
    if (!(db).Unavailable().empty()) GTEST_SKIP() << (db).Unavailable(); \
    ASSERT_TRUE((db).Failed().empty()) << (db).Failed();                 \
  } while (0)
