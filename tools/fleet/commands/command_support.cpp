/*
 * Settles which database a command works on and checks the names and times people type. The path
 * comes from DatabasePath alone, so opening, printing and the PostgreSQL test agree on the target.
 * Bad input leaves as UsageError, and times pass through here as local text on one side and
 * milliseconds since 1970 on the other.
 */
#include "command_support.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "plan/clock.h"
#include "store/postgres_target.h"

namespace vantrel::fleet {

std::string DatabasePath(const GlobalOptions &options) {
  if (!options.db.empty()) return options.db;
  // A variable that is set but empty counts as unset.
  if (const char *env = std::getenv("VANTREL_FLEET_DB"); env && *env) return env;
  return "fleet.db";
}

bool IsPostgres(const GlobalOptions &options) { return IsPostgresTarget(DatabasePath(options)); }

std::string DatabaseName(const GlobalOptions &options) {
  return IsPostgres(options) ? DescribeTarget(DatabasePath(options)) : DatabasePath(options);
}

std::unique_ptr<FleetStore> OpenStore(const GlobalOptions &options) {
  // Every user of the machine can read a command line.
  if (!options.db.empty() && IsPostgresTarget(options.db) && TargetHasPassword(options.db)) {
    throw UsageError(
        "--db: leave the password out; vantrel-fleet takes it from the password file (~/.pgpass, or "
        "the file PGPASSFILE names) or from PGPASSWORD, as every PostgreSQL program does");
  }
  return std::make_unique<FleetStore>(OpenDatabase(DatabasePath(options)));
}

bool IsName(const std::string &name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // Plain ASCII ranges, so the answer does not depend on the locale; a letter such as ü is
    // refused.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void CheckName(const std::string &what, const std::string &name) {
  if (!IsName(name)) {
    throw UsageError(what + " \"" + name +
                     "\" is not a name: use 1 to 64 letters, digits, \".\", \"_\" or \"-\"");
  }
}

int64_t ParseLocalTime(const std::string &text, int64_t now) {
  if (text == "now") return now;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = ' ';
  int used = 0;
  // Each %n notes how far the text was understood and does not add to n. A date alone gives 3,
  // with hh:mm 6, with seconds 7; a trailing colon after the minutes leaves used one short of the
  // length, so it is refused.
  const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%n%c%2d:%2d%n:%2d%n", &y, &mo, &d, &used,
                            &sep, &h, &mi, &used, &s, &used);
  const bool form = (n == 3 || n == 6 || n == 7) && static_cast<std::size_t>(used) == text.size() &&
                    (n == 3 || sep == ' ' || sep == 'T');
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // Lets mktime decide whether daylight saving time holds on that date.
  tm.tm_isdst = -1;
  std::tm check = tm;
  // A wrong form takes the failure value, so both kinds of refusal share one message.
  const std::time_t t = form ? std::mktime(&check) : static_cast<std::time_t>(-1);
  // mktime moves 2027-02-30 to March: such a date is refused, not moved.
  if (t == static_cast<std::time_t>(-1) || check.tm_mday != d || check.tm_mon != mo - 1 || h > 23 ||
      mi > 59 || s > 59) {
    throw UsageError(
        "\"" + text +
        "\" is not a time: write \"YYYY-MM-DD hh:mm\" (local time), a date, or \"now\"");
  }
  return static_cast<int64_t>(t) * 1000;
}

std::string FormatLocalTime(int64_t ms) { return LocalTime(ms); }

std::string FormatLocalTime(const std::optional<int64_t> &ms) {
  return ms ? FormatLocalTime(*ms) : "-";
}

}  // namespace vantrel::fleet
