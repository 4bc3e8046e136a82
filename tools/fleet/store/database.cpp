#include "database.h"

#include "sqlite_database.h"

namespace vantrel::fleet {

std::vector<DbRow> Database::Query(std::string_view sql, const DbParams &params) {
  std::vector<DbRow> rows;
  Each(sql, params, [&](const DbRow &row) { rows.push_back(row); });
  return rows;
}

std::optional<DbRow> Database::QueryOne(std::string_view sql, const DbParams &params) {
  std::optional<DbRow> first;
  Each(sql, params, [&](const DbRow &row) {
    if (!first) first = row;
  });
  return first;
}

std::unique_ptr<Database> OpenDatabase(const std::string &where) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
    throw DbError("PostgreSQL databases are not supported by this build yet: use a SQLite file");
  }
  return std::make_unique<SqliteDatabase>(where);
}

}  // namespace vantrel::fleet
