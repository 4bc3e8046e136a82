// The embedded default: one SQLite file in WAL mode, so readers never wait
// for the writer, and every commit on disk before it returns.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::fleet {

class SqliteDatabase : public Database {
 public:
  // Opens or creates the file; a file that is not a database is refused.
  explicit SqliteDatabase(const std::string &path);
  ~SqliteDatabase() override;

  Engine GetEngine() const override { return Engine::Sqlite; }
  const std::string &Describe() const override { return path_; }
  DbOutcome Exec(std::string_view sql, const DbParams &params) override;
  void Each(std::string_view sql, const DbParams &params,
            const std::function<void(const DbRow &)> &each) override;
  void Script(std::string_view sql) override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  std::optional<int64_t> ChangeCounter() override;
  int64_t ClockMs() override;
  void LockUntilCommit(int64_t) override {}
  std::string_view SkipLocked() const override { return {}; }
  void Notify() override {}
  std::unique_ptr<ChangeListener> Listen(std::function<void()>) override { return nullptr; }

 private:
  sqlite3_stmt *Prepare(std::string_view sql, const DbParams &params);
  [[noreturn]] void Fail(const std::string &what) const;

  std::string path_;
  sqlite3 *db_ = nullptr;
  // Prepared once per text: the store runs few distinct statements many times.
  std::map<std::string, sqlite3_stmt *, std::less<>> statements_;
};

}  // namespace vantrel::fleet
