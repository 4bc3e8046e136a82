#include "sqlite_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <chrono>

namespace vantrel::fleet {
namespace {

// Reset on every exit, so a statement never holds a read lock open.
struct StatementUse {
  sqlite3_stmt *statement;
  ~StatementUse() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

DbValue Column(sqlite3_stmt *statement, int i) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return DbValue(static_cast<int64_t>(sqlite3_column_int64(statement, i)));
    case SQLITE_BLOB: {
      const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, i));
      return DbValue::Bytes(std::string(
          data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
    }
    default: {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
      return DbValue(std::string(text ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
    }
  }
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string &path) : path_(path) {
  // A new database is its owner's only: it holds the audit. SQLite gives
  // its journal files the database file's mode.
  if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(path + ": cannot open the database: " + why);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another program's commands (stage, scale add) write beside a running
  // service; they wait for each other rather than fail.
  sqlite3_busy_timeout(db_, 10000);
  // The first read tells a file that is not a database at all.
  Script("PRAGMA foreign_keys = ON");
  const std::string mode = Query("PRAGMA journal_mode = WAL").at(0).at(0).Text();
  if (mode != "wal") Fail("cannot switch to WAL mode (" + mode + ")");
  // FULL: a commit that returned is on the disk, since confirmed state and
  // audit rows are the record a price check asks for.
  Script("PRAGMA synchronous = FULL");
}

SqliteDatabase::~SqliteDatabase() {
  for (auto &[sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void SqliteDatabase::Fail(const std::string &what) const {
  throw DbError(path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

sqlite3_stmt *SqliteDatabase::Prepare(std::string_view sql, const DbParams &params) {
  auto found = statements_.find(sql);
  sqlite3_stmt *statement = nullptr;
  if (found != statements_.end()) {
    statement = found->second;
  } else {
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
      Fail("cannot prepare \"" + std::string(sql) + "\"");
    }
    statements_.emplace(std::string(sql), statement);
  }
  // "$N" names parameter N whatever order the text uses them in.
  const int count = sqlite3_bind_parameter_count(statement);
  for (int i = 1; i <= count; ++i) {
    const char *name = sqlite3_bind_parameter_name(statement, i);
    std::size_t n = 0;
    if (!name || name[0] != '$' ||
        std::from_chars(name + 1, name + std::char_traits<char>::length(name), n).ec !=
            std::errc{} ||
        n < 1 || n > params.size()) {
      throw DbError("parameter " + std::string(name ? name : "?") + " has no value in \"" +
                    std::string(sql) + "\"");
    }
    const DbValue &v = params[n - 1];
    int rc = SQLITE_OK;
    switch (v.GetKind()) {
      case DbValue::Kind::Null:
        rc = sqlite3_bind_null(statement, i);
        break;
      case DbValue::Kind::Integer:
        rc = sqlite3_bind_int64(statement, i, v.Int());
        break;
      case DbValue::Kind::Text:
        rc = sqlite3_bind_text64(statement, i, v.Text().data(), v.Text().size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      case DbValue::Kind::Bytes:
        rc = sqlite3_bind_blob64(statement, i, v.Text().data(), v.Text().size(), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) Fail("cannot bind a parameter");
  }
  return statement;
}

DbOutcome SqliteDatabase::Exec(std::string_view sql, const DbParams &params) {
  StatementUse use{Prepare(sql, params)};
  DbOutcome outcome;
  const int columns = sqlite3_column_count(use.statement);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(use.statement)) == SQLITE_ROW) {
    DbRow &row = outcome.rows.emplace_back(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) row[static_cast<std::size_t>(i)] = Column(use.statement, i);
  }
  if (rc != SQLITE_DONE) Fail("cannot run \"" + std::string(sql) + "\"");
  outcome.changed = sqlite3_changes64(db_);
  return outcome;
}

void SqliteDatabase::Each(std::string_view sql, const DbParams &params,
                          const std::function<void(const DbRow &)> &each) {
  StatementUse use{Prepare(sql, params)};
  const int columns = sqlite3_column_count(use.statement);
  DbRow row(static_cast<std::size_t>(columns));
  for (;;) {
    const int rc = sqlite3_step(use.statement);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) Fail("cannot run \"" + std::string(sql) + "\"");
    for (int i = 0; i < columns; ++i) row[static_cast<std::size_t>(i)] = Column(use.statement, i);
    each(row);
  }
}

void SqliteDatabase::Script(std::string_view sql) {
  const std::string text(sql);
  char *message = nullptr;
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : "unknown error";
    sqlite3_free(message);
    throw DbError(path_ + ": " + why);
  }
}

// IMMEDIATE: the write lock is taken at the start, so two writers never both
// read first and then fail to upgrade.
void SqliteDatabase::Begin() { Script("BEGIN IMMEDIATE"); }
void SqliteDatabase::Commit() { Script("COMMIT"); }
void SqliteDatabase::Rollback() { Script("ROLLBACK"); }

std::optional<int64_t> SqliteDatabase::ChangeCounter() {
  return Query("PRAGMA data_version").at(0).at(0).Int();
}

// One file, one machine: its clock is the database's.
int64_t SqliteDatabase::ClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vantrel::fleet
