// PostgreSQL through libpq, for many servers on one database. The same $N
// queries as SQLite (they are libpq's own placeholders); values travel as
// parameters, records as binary. A broken connection is opened again at
// the next exchange outside a transaction; inside one it is a
// DbUnavailable and the transaction is lost.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "database.h"

struct pg_conn;
struct pg_result;

namespace vantrel::fleet {

// libpq's connection keywords and their values, in the order they apply.
using PgParams = std::vector<std::pair<std::string, std::string>>;

class PostgresDatabase : public Database {
 public:
  // Connects to the target (a URI or keyword=value pairs); a
  // DbUnavailable naming the target, never its password, when it cannot.
  explicit PostgresDatabase(const std::string &target);
  ~PostgresDatabase() override;
  PostgresDatabase(const PostgresDatabase &) = delete;
  PostgresDatabase &operator=(const PostgresDatabase &) = delete;

  Engine GetEngine() const override { return Engine::Postgres; }
  const std::string &Describe() const override { return description_; }
  DbOutcome Exec(std::string_view sql, const DbParams &params) override;
  std::vector<DbOutcome> ExecAll(const std::vector<DbStatement> &statements) override;
  std::vector<DbOutcome> ExecAllAndCommit(const std::vector<DbStatement> &statements) override;
  void Each(std::string_view sql, const DbParams &params,
            const std::function<void(const DbRow &)> &each) override;
  void Script(std::string_view sql) override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  std::optional<int64_t> ChangeCounter() override { return std::nullopt; }
  int64_t ClockMs() override;
  void LockUntilCommit(int64_t key) override;
  std::string_view SkipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }
  void Notify() override;
  std::unique_ptr<ChangeListener> Listen(std::function<void()> changed) override;
  int64_t RoundTrips() const override { return roundTrips_; }

 private:
  // Connected and not inside a pipeline, or a DbUnavailable.
  void Ready();
  // Sends what Begin put off along with the next statement.
  void FlushBegin();
  [[noreturn]] void Fail(const std::string &what, pg_result *result);
  void CheckResult(pg_result *result, std::string_view sql);
  // The statements as one pipeline, with the BEGIN put off before them
  // and a COMMIT after them when asked.
  std::vector<DbOutcome> Pipeline(const std::vector<DbStatement> &statements, bool commit);

  PgParams params_;
  std::string description_;
  pg_conn *conn_ = nullptr;
  bool beginPending_ = false;
  bool inTransaction_ = false;
  std::atomic<int64_t> roundTrips_{0};
};

// The connection keywords for a target: the target last, so that what it
// sets wins over the defaults (time-outs, keepalives, the program's name).
PgParams ConnectionParams(const std::string &target);
// Connects and prepares the session; null with the reason in error.
pg_conn *ConnectPostgres(const PgParams &params, std::string &error);

}  // namespace vantrel::fleet
