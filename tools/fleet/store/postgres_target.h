// The ways libpq names a database, as --db takes them: a URI
// (postgresql://USER@HOST:PORT/DB?...) or keyword=value pairs
// ("host=db1 dbname=fleet"). What they leave out libpq takes from PGHOST,
// PGUSER and the rest, and the password from PGPASSWORD or the password
// file (PGPASSFILE, ~/.pgpass).
#pragma once

#include <string>

namespace vantrel::fleet {

bool IsPostgresTarget(const std::string &where);
// The target as it may be printed: user, host, port and database, never a
// password.
std::string DescribeTarget(const std::string &where);
// Whether the target carries a password itself, which a command line must
// not: every user of the machine can read it there.
bool TargetHasPassword(const std::string &where);

}  // namespace vantrel::fleet
