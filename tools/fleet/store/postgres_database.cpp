/*
 * Runs SQL over one libpq connection and turns the answers into rows or thrown errors. Begin only
 * sets beginPending_; the BEGIN itself travels with the first work after it, in Pipeline's batch
 * for Exec and ExecAll, or alone through FlushBegin for Each and Script. inTransaction_ then stays
 * set until a commit, a rollback or a lost connection clears it, and Ready reads it to choose
 * between reconnecting and throwing. Fail turns a failed statement into DbUnavailable or DbError.
 * An answer must be read to its end before the connection can take the next exchange.
 */
#include "postgres_database.h"

#include <libpq-fe.h>

#include "postgres_listener.h"
#include "postgres_target.h"
#include "postgres_values.h"

namespace vantrel::fleet {
namespace {

struct ResultFree {
  void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// libpq ends its messages with a newline, which would break the longer messages they are set into.
// A null or blank message gives "unknown error", the exact text Fail compares with, so the two
// must change together.
std::string Trimmed(const char *message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "unknown error" : text;
}

// The server's notices (a connection ended by its administrator, say)
// would go to standard error as they come; the error that follows them
// says the same in the service's own words.
void DropNotice(void *, const char *) {}

// A null result, which libpq gives when memory or the connection is gone, counts as a failure.
bool Succeeded(PGresult *r) {
  const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
}

}  // namespace

PgParams ConnectionParams(const std::string &target) {
  // A server cut off from the database notices within seconds rather than
  // when the system's TCP gives up, minutes later.
  return {{"application_name", "vantrel-fleet"},
          {"connect_timeout", "10"},
          {"keepalives", "1"},
          {"keepalives_idle", "5"},
          {"keepalives_interval", "2"},
          {"keepalives_count", "3"},
          {"tcp_user_timeout", "10000"},
          {"client_encoding", "UTF8"},
          {"dbname", target}};
}

pg_conn *ConnectPostgres(const PgParams &params, std::string &error) {
  std::vector<const char *> keywords, values;
  for (const auto &[k, v] : params) {
    keywords.push_back(k.c_str());
    values.push_back(v.c_str());
  }
  // libpq is given no count; the null keyword ends the list.
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // With expand_dbname set, a dbname that is a URI or holds "=" is split into its own keywords,
  // and the later of two equal keywords wins. A target with connect_timeout=3 thus replaces the 10
  // that stands before it.
  PGconn *conn = PQconnectdbParams(keywords.data(), values.data(), /*expand_dbname=*/1);
  if (conn) PQsetNoticeProcessor(conn, DropNotice, nullptr);
  if (conn && PQstatus(conn) == CONNECTION_OK) {
    // A server cut off in the middle of a transaction would hold its rows
    // locked until the database noticed the dead connection: hours, with
    // the system's keepalive. This ends such a session within seconds.
    Result set(PQexec(conn, "SET idle_in_transaction_session_timeout = '5s'"));
    if (Succeeded(set.get())) return conn;
  }
  // The message belongs to the connection, so it is copied before PQfinish frees it.
  error = Trimmed(conn ? PQerrorMessage(conn) : "out of memory");
  PQfinish(conn);
  return nullptr;
}

PostgresDatabase::PostgresDatabase(const std::string &target)
    : params_(ConnectionParams(target)), description_(DescribeTarget(target)) {
  std::string error;
  conn_ = ConnectPostgres(params_, error);
  ++roundTrips_;
  if (!conn_) throw DbUnavailable(description_ + ": cannot connect: " + error);
}

PostgresDatabase::~PostgresDatabase() { PQfinish(conn_); }

// The state of the connection, not the kind of error, picks the exception. When it is lost,
// clearing inTransaction_ lets the next Ready reconnect; on a DbError the flag stays set and the
// caller still has to roll back.
void PostgresDatabase::Fail(const std::string &what, PGresult *result) {
  std::string why = Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  if (why == "unknown error") why = Trimmed(PQerrorMessage(conn_));
  const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state && std::string_view(state) == "42501") {
    why +=
        " (the role lacks a privilege vantrel-fleet needs: see \"PostgreSQL\" in the fleet guide)";
  }
  const std::string message = description_ + ": " + what + ": " + why;
  if (PQstatus(conn_) != CONNECTION_OK) {
    inTransaction_ = false;
    throw DbUnavailable(message);
  }
  throw DbError(message);
}

void PostgresDatabase::CheckResult(PGresult *result, std::string_view sql) {
  if (!Succeeded(result)) Fail("cannot run \"" + std::string(sql) + "\"", result);
}

// Reconnecting inside a transaction would run its remaining statements without the earlier ones,
// so that break is thrown, once, and the call after it reconnects. PQstatus knows only what libpq
// has already noticed: a connection that died silently passes here and fails in the exchange that
// follows.
void PostgresDatabase::Ready() {
  if (PQstatus(conn_) == CONNECTION_OK) return;
  if (inTransaction_) {
    inTransaction_ = false;
    throw DbUnavailable(description_ + ": the connection broke during a transaction");
  }
  PQreset(conn_);
  ++roundTrips_;
  if (PQstatus(conn_) != CONNECTION_OK) {
    throw DbUnavailable(description_ + ": cannot connect: " + Trimmed(PQerrorMessage(conn_)));
  }
  // PQreset starts a new server session without the old one's settings, so the limit from
  // ConnectPostgres is set again.
  Result set(PQexec(conn_, "SET idle_in_transaction_session_timeout = '5s'"));
  ++roundTrips_;
  CheckResult(set.get(), "SET");
}

void PostgresDatabase::FlushBegin() {
  if (!beginPending_) return;
  Ready();
  // Cleared before sending, so that a BEGIN that fails leaves no transaction pending or open.
  beginPending_ = false;
  Result r(PQexec(conn_, "BEGIN"));
  ++roundTrips_;
  CheckResult(r.get(), "BEGIN");
  inTransaction_ = true;
}

// ExecAll leaves out the result of BEGIN, so at(0) is this statement's own. The text must be a
// single statement, since libpq's parameter calls refuse several.
DbOutcome PostgresDatabase::Exec(std::string_view sql, const DbParams &params) {
  // BEGIN rides in the same exchange as the statement that follows it.
  if (beginPending_) return std::move(ExecAll({{std::string(sql), params}}).at(0));
  Ready();
  const std::string text(sql);
  const PgParamArrays p(params);
  Result r(PQexecParams(conn_, text.c_str(), p.Count(), p.Types(), p.Values(), p.Lengths(),
                        p.Formats(), 0));
  ++roundTrips_;
  CheckResult(r.get(), sql);
  return PgOutcome(r.get());
}

// Outside a transaction the statements still stand or fall together, because the server treats
// what precedes a pipeline's sync as one implicit transaction. An empty list sends nothing and
// leaves a pending BEGIN pending.
std::vector<DbOutcome> PostgresDatabase::ExecAll(const std::vector<DbStatement> &statements) {
  if (statements.empty()) return {};
  return Pipeline(statements, false);
}

// With no statements and BEGIN not yet sent, the transaction is dropped without an exchange. With
// no statements but a transaction open, COMMIT goes out alone.
std::vector<DbOutcome> PostgresDatabase::ExecAllAndCommit(
    const std::vector<DbStatement> &statements) {
  if (statements.empty() && beginPending_) {
    beginPending_ = false;
    return {};
  }
  if (!beginPending_ && !inTransaction_) throw DbError(description_ + ": no transaction to commit");
  return Pipeline(statements, true);
}

std::vector<DbOutcome> PostgresDatabase::Pipeline(const std::vector<DbStatement> &statements,
                                                  bool commit) {
  Ready();
  std::vector<DbStatement> sent;
  if (beginPending_) sent.push_back({"BEGIN", {}});
  // Marks where the caller's statements start. With BEGIN pending, two statements and a commit,
  // sent holds four and first is 1: outcomes come from indexes 1 and 2, and index 3 gives the
  // COMMIT tag.
  const std::size_t first = sent.size();
  sent.insert(sent.end(), statements.begin(), statements.end());
  if (commit) sent.push_back({"COMMIT", {}});
  if (!PQenterPipelineMode(conn_)) Fail("cannot send statements together", nullptr);
  bool ok = true;
  for (std::size_t i = 0; ok && i < sent.size(); ++i) {
    // These arrays may go at the end of each pass, as PQsendQueryParams has copied the values into
    // libpq's own buffer by the time it returns.
    const PgParamArrays p(sent[i].params);
    ok = PQsendQueryParams(conn_, sent[i].sql.c_str(), p.Count(), p.Types(), p.Values(),
                           p.Lengths(), p.Formats(), 0) == 1;
  }
  ok = ok && PQpipelineSync(conn_) == 1;
  ++roundTrips_;
  if (!ok) Fail("cannot send statements together", nullptr);
  // Set before the results are read: if a later statement fails, the server holds an aborted
  // transaction, and Rollback must see the flag to end it.
  if (beginPending_) {
    beginPending_ = false;
    inTransaction_ = true;
  }
  // One result and its end per statement, then the sync's own; the first
  // error is kept, the statements after it come back aborted.
  std::vector<DbOutcome> outcomes;
  Result failed;
  std::string failedSql;
  std::string committed;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    Result r(PQgetResult(conn_));
    if (!r) Fail("the connection broke while statements were sent together", nullptr);
    while (PGresult *extra = PQgetResult(conn_)) PQclear(extra);
    if (Succeeded(r.get())) {
      if (i >= first && i < first + statements.size()) outcomes.push_back(PgOutcome(r.get()));
      if (commit && i + 1 == sent.size()) committed = PQcmdStatus(r.get());
    } else if (!failed && PQresultStatus(r.get()) != PGRES_PIPELINE_ABORTED) {
      failedSql = sent[i].sql;
      failed = std::move(r);
    }
  }
  Result sync(PQgetResult(conn_));
  if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) {
    Fail("the connection broke while statements were sent together", nullptr);
  }
  // libpq leaves pipeline mode only once the results, the sync's included, have been read. It must
  // happen before CheckResult can throw, since PQexec, which Rollback uses, is refused in that
  // mode.
  PQexitPipelineMode(conn_);
  if (failed) CheckResult(failed.get(), failedSql);
  if (commit) {
    inTransaction_ = false;
    // A transaction that failed earlier answers COMMIT with ROLLBACK.
    if (committed != "COMMIT") throw DbError(description_ + ": the transaction was rolled back");
  }
  return outcomes;
}

// Rows that came before an error have already been passed to the callback when the exception is
// thrown. The callback must not use this database, whose connection is still delivering the
// answer.
void PostgresDatabase::Each(std::string_view sql, const DbParams &params,
                            const std::function<void(const DbRow &)> &each) {
  FlushBegin();
  Ready();
  const std::string text(sql);
  const PgParamArrays p(params);
  // Row by row, so that a long audit never stands in memory whole.
  if (PQsendQueryParams(conn_, text.c_str(), p.Count(), p.Types(), p.Values(), p.Lengths(),
                        p.Formats(), 0) != 1) {
    Fail("cannot run \"" + text + "\"", nullptr);
  }
  ++roundTrips_;
  // Takes effect only between the send and the first PQgetResult.
  PQsetSingleRowMode(conn_);
  // Whatever happens in each, the rest of the answer is read before the
  // connection is used again.
  struct Drain {
    PGconn *conn;
    ~Drain() {
      while (PGresult *r = PQgetResult(conn)) PQclear(r);
    }
  } drain{conn_};
  Result failed;
  while (Result r{PQgetResult(conn_)}) {
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_SINGLE_TUPLE && !failed) {
      each(PgRow(r.get(), 0));
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !failed) {
      failed = std::move(r);
    }
  }
  // A lost connection may leave no failed result; the null then counts as a failure in
  // CheckResult.
  if (failed || PQstatus(conn_) != CONNECTION_OK) CheckResult(failed.get(), sql);
}

// PQexec without parameters accepts several statements separated by semicolons. It stops at the
// first error and returns the last result it got, so checking that one is enough.
void PostgresDatabase::Script(std::string_view sql) {
  FlushBegin();
  Ready();
  const std::string text(sql);
  Result r(PQexec(conn_, text.c_str()));
  ++roundTrips_;
  if (!Succeeded(r.get())) Fail("cannot change the schema", r.get());
}

void PostgresDatabase::Begin() {
  if (inTransaction_ || beginPending_)
    throw DbError(description_ + ": a transaction is open already");
  beginPending_ = true;
}

void PostgresDatabase::Commit() {
  if (beginPending_) {  // nothing was run in it
    beginPending_ = false;
    return;
  }
  Result r(PQexec(conn_, "COMMIT"));
  ++roundTrips_;
  const bool connected = PQstatus(conn_) == CONNECTION_OK;
  if (!Succeeded(r.get())) Fail("cannot commit", r.get());
  inTransaction_ = false;
  // A transaction that failed earlier answers COMMIT with ROLLBACK.
  if (connected && std::string_view(PQcmdStatus(r.get())) != "COMMIT") {
    throw DbError(description_ + ": the transaction was rolled back");
  }
}

// A BEGIN that was never sent needs only its flag cleared, and on a broken connection the server
// ends the transaction itself. The answer to ROLLBACK is not checked, so a refusal does not throw.
void PostgresDatabase::Rollback() {
  const bool started = inTransaction_;
  beginPending_ = false;
  inTransaction_ = false;
  if (!started || PQstatus(conn_) != CONNECTION_OK) return;
  Result r(PQexec(conn_, "ROLLBACK"));
  ++roundTrips_;
}

int64_t PostgresDatabase::ClockMs() {
  return QueryOne("SELECT CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)")
      ->at(0)
      .Int();
}

// The server releases this lock when the transaction ends, so it needs a Begin before it; outside
// one it would go as soon as the statement finished.
void PostgresDatabase::LockUntilCommit(int64_t key) {
  Exec("SELECT pg_advisory_xact_lock($1)", {key});
}

// Inside a transaction the server delivers this at commit, and not at all after a rollback. The
// channel must match the LISTEN in PostgresListener::Run.
void PostgresDatabase::Notify() { Exec("SELECT pg_notify('vantrel_fleet', '')", {}); }

std::unique_ptr<ChangeListener> PostgresDatabase::Listen(std::function<void()> changed) {
  return std::make_unique<PostgresListener>(params_, std::move(changed));
}

}  // namespace vantrel::fleet
