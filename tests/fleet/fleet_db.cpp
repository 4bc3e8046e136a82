/*
 * Settles the engine in the constructor: with a cluster started, Target and Open lead to
 * PostgreSQL, otherwise to the SQLite file. Start-up trouble is kept as text, so FLEET_DB_READY
 * has to come before Open, which without a cluster would open SQLite.
 */
#include "fleet_db.h"

#include "store/postgres_database.h"
#include "store/sqlite_database.h"

namespace vantrel::fleet {

FleetDb::FleetDb(Backend backend) : backend_(backend) {
  if (backend_ == Backend::Sqlite) return;
  if (!test::PgCluster::Available(unavailable_)) return;
  pg_ = test::PgCluster::Start({}, failed_);
  if (!pg_) return;
  try {
    pg_->Init();
  } catch (const std::exception &e) {
    failed_ = e.what();
  }
}

std::string FleetDb::Target() const { return pg_ ? pg_->ServerUrl() : folder_.Path("fleet.db"); }

std::unique_ptr<Database> FleetDb::Open() const {
  if (pg_) return std::make_unique<PostgresDatabase>(pg_->ServerUrl());
  return std::make_unique<SqliteDatabase>(folder_.Path("fleet.db"));
}

}  // namespace vantrel::fleet
