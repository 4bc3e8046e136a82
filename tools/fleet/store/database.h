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
  DbValue(int64_t v) : kind_(Kind::Integer), integer_(v) {}  // NOLINT: implicit on purpose
  DbValue(int v) : kind_(Kind::Integer), integer_(v) {}      // NOLINT
  DbValue(bool v) : kind_(Kind::Integer), integer_(v ? 1 : 0) {}  // NOLINT
  DbValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}  // NOLINT
  DbValue(const char *v) : kind_(Kind::Text), text_(v) {}          // NOLINT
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

class Database {
 public:
  enum class Engine { Sqlite, Postgres };
  virtual ~Database() = default;

  virtual Engine GetEngine() const = 0;
  // Runs one statement; returns the number of rows it changed.
  virtual int64_t Run(std::string_view sql, const DbParams &params = {}) = 0;
  // Runs one query and hands each row to each.
  virtual void Each(std::string_view sql, const DbParams &params,
                    const std::function<void(const DbRow &)> &each) = 0;
  // Several statements without parameters: schema changes only.
  virtual void Script(std::string_view sql) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // A number that changes when another connection has committed: cheap
  // enough to poll, so a service sees the commands run beside it.
  virtual int64_t ChangeCounter() = 0;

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

 private:
  Database &db_;
  bool done_ = false;
};

// Opens the database a --db value names: a file path for SQLite.
std::unique_ptr<Database> OpenDatabase(const std::string &where);

}  // namespace vantrel::fleet
