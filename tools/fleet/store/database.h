// The one door to SQL that the store goes through. Queries are written once,
// with numbered parameters ($1, $2, ...) that both SQLite and PostgreSQL
// take, and every value travels bound, never spliced into the text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::fleet {

class DbValue {
 public:
  enum class Kind { Null, Integer, Text, Bytes };

  DbValue() = default;
  DbValue(int64_t v) : kind_(Kind::Integer), integer_(v) {}           // NOLINT: implicit on purpose
  DbValue(int v) : kind_(Kind::Integer), integer_(v) {}               // NOLINT
  DbValue(bool v) : kind_(Kind::Integer), integer_(v ? 1 : 0) {}      // NOLINT
  DbValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}  // NOLINT
  DbValue(const char *v) : kind_(Kind::Text), text_(v) {}             // NOLINT
  static DbValue Bytes(std::string bytes) {
    DbValue v(std::move(bytes));
    v.kind_ = Kind::Bytes;
    return v;
  }
  template <typename T>
  static DbValue Maybe(const std::optional<T> &v) {
    return v ? DbValue(*v) : DbValue();
  }

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  int64_t Int() const { return integer_; }
  const std::string &Text() const { return text_; }
  std::optional<int64_t> MaybeInt() const {
    return IsNull() ? std::nullopt : std::optional<int64_t>(integer_);
  }

 private:
  Kind kind_ = Kind::Null;
  int64_t integer_ = 0;
  std::string text_;  // text or bytes
};

using DbParams = std::vector<DbValue>;
using DbRow = std::vector<DbValue>;

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database could not be reached, or the connection broke: what was
// asked may be tried again once it answers.
class DbUnavailable : public DbError {
 public:
  using DbError::DbError;
};

struct DbStatement {
  std::string sql;
  DbParams params;
};

// What one statement gave back: the rows it changed, and the rows it
// returned (RETURNING, SELECT).
struct DbOutcome {
  int64_t changed = 0;
  std::vector<DbRow> rows;
};

// Tells a server when another one changed what it plans from. Stops
// listening when destroyed.
class ChangeListener {
 public:
  virtual ~ChangeListener() = default;
  // False while the listening connection is down: poll meanwhile.
  virtual bool Live() const = 0;
};

class Database {
 public:
  enum class Engine { Sqlite, Postgres };
  virtual ~Database() = default;

  virtual Engine GetEngine() const = 0;
  // Where the database is, safe to print: never a password.
  virtual const std::string &Describe() const = 0;
  // Runs one statement; returns the number of rows it changed.
  int64_t Run(std::string_view sql, const DbParams &params = {}) {
    return Exec(sql, params).changed;
  }
  // Runs one statement; what it changed and returned.
  virtual DbOutcome Exec(std::string_view sql, const DbParams &params) = 0;
  // Runs the statements in order, as one exchange with the server where
  // the engine can (PostgreSQL's pipeline): a long list costs one round
  // trip, not one each. The first that fails throws.
  virtual std::vector<DbOutcome> ExecAll(const std::vector<DbStatement> &statements);
  // ExecAll, then the commit of the open transaction, in the same exchange
  // where the engine can.
  virtual std::vector<DbOutcome> ExecAllAndCommit(const std::vector<DbStatement> &statements);
  // Runs one query and hands each row to each.
  virtual void Each(std::string_view sql, const DbParams &params,
                    const std::function<void(const DbRow &)> &each) = 0;
  // Several statements without parameters: schema changes only.
  virtual void Script(std::string_view sql) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // A number that changes when another connection has committed: cheap
  // enough to poll, so a service sees the commands run beside it. None
  // where the engine keeps no such number: the store counts its changes.
  virtual std::optional<int64_t> ChangeCounter() = 0;

  // The database's clock, ms since 1970. Leases are reckoned by it, so
  // servers on machines whose clocks differ still agree when one ran out.
  virtual int64_t ClockMs() = 0;
  // Holds the other transactions that ask for the same key until this one
  // ends. SQLite's writer lock holds every other writer already.
  virtual void LockUntilCommit(int64_t key) = 0;
  // What a SELECT that claims rows ends with: the rows another transaction
  // is claiming are passed over rather than waited for. Empty for SQLite,
  // whose writers take turns for the whole file.
  virtual std::string_view SkipLocked() const = 0;
  // Wakes every listener once this transaction commits (at once, outside
  // one). Nothing for SQLite: the others poll ChangeCounter.
  virtual void Notify() = 0;
  // Calls changed whenever another connection notifies; null where the
  // engine cannot, and the caller polls.
  virtual std::unique_ptr<ChangeListener> Listen(std::function<void()> changed) = 0;
  // Exchanges with the database server so far (0 for an embedded one).
  virtual int64_t RoundTrips() const { return 0; }

  std::vector<DbRow> Query(std::string_view sql, const DbParams &params = {});
  std::optional<DbRow> QueryOne(std::string_view sql, const DbParams &params = {});
};

// Begin now, roll back unless Commit was called.
class Transaction {
 public:
  explicit Transaction(Database &db) : db_(db) { db_.Begin(); }
  ~Transaction() {
    if (!done_) {
      try {
        db_.Rollback();
      } catch (...) {
      }
    }
  }
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  void Commit() {
    db_.Commit();
    done_ = true;
  }
  // Runs the statements and commits, one exchange with a database server.
  std::vector<DbOutcome> CommitWith(const std::vector<DbStatement> &statements) {
    auto outcomes = db_.ExecAllAndCommit(statements);
    done_ = true;
    return outcomes;
  }

 private:
  Database &db_;
  bool done_ = false;
};

// Whether a --db value names a PostgreSQL database (a postgresql:// URI or
// libpq's keyword=value form) rather than a SQLite file.
bool IsPostgresTarget(const std::string &where);

// Opens the database a --db value names: a PostgreSQL database, else a
// SQLite file.
std::unique_ptr<Database> OpenDatabase(const std::string &where);

}  // namespace vantrel::fleet
