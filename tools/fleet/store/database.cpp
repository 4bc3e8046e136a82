/*
 * Builds the list and row helpers from the Exec, Each and Commit that an engine supplies, so an
 * engine need override ExecAll and ExecAllAndCommit only to do better, and picks the engine for a
 * target.
 */
#include "database.h"

#include "postgres_database.h"
#include "sqlite_database.h"

namespace vantrel::fleet {

std::vector<DbRow> Database::Query(std::string_view sql, const DbParams &params) {
  std::vector<DbRow> rows;
  Each(sql, params, [&](const DbRow &row) { rows.push_back(row); });
  return rows;
}

std::vector<DbOutcome> Database::ExecAll(const std::vector<DbStatement> &statements) {
  std::vector<DbOutcome> outcomes;
  outcomes.reserve(statements.size());
  for (const DbStatement &s : statements) outcomes.push_back(Exec(s.sql, s.params));
  return outcomes;
}

// If a statement throws, Commit is not reached, and a surrounding Transaction rolls back.
std::vector<DbOutcome> Database::ExecAllAndCommit(const std::vector<DbStatement> &statements) {
  auto outcomes = ExecAll(statements);
  Commit();
  return outcomes;
}

std::optional<DbRow> Database::QueryOne(std::string_view sql, const DbParams &params) {
  std::optional<DbRow> first;
  Each(sql, params, [&](const DbRow &row) {
    // Each cannot be stopped early, so later rows are still read and dropped.
    if (!first) first = row;
  });
  return first;
}

std::unique_ptr<Database> OpenDatabase(const std::string &where) {
  if (IsPostgresTarget(where)) return std::make_unique<PostgresDatabase>(where);
  return std::make_unique<SqliteDatabase>(where);
}

}  // namespace vantrel::fleet
