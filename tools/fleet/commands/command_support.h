// What every command shares: the database it works on, how it refuses bad
// input, and the forms of names and times people type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/fleet_store.h"

namespace vantrel::fleet {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Refused before anything was stored.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct GlobalOptions {
  std::string db;  // --db, else VANTREL_FLEET_DB, else ./fleet.db
  bool json = false;
};

// The --db value: a SQLite file or a PostgreSQL connection string.
std::string DatabasePath(const GlobalOptions &options);
// The database as it may be printed: never a password.
std::string DatabaseName(const GlobalOptions &options);
bool IsPostgres(const GlobalOptions &options);
// Opens the database; a password given with --db itself is refused.
std::unique_ptr<FleetStore> OpenStore(const GlobalOptions &options);

// Scale and group names: letters, digits, ".", "_" and "-", 1 to 64 of
// them, so they are safe in paths, pages and messages alike.
bool IsName(const std::string &name);
void CheckName(const std::string &what, const std::string &name);

// "YYYY-MM-DD hh:mm[:ss]" (a "T" may stand for the space), "YYYY-MM-DD"
// (midnight) or "now", in local time; ms since 1970.
int64_t ParseLocalTime(const std::string &text, int64_t now);
std::string FormatLocalTime(int64_t ms);
std::string FormatLocalTime(const std::optional<int64_t> &ms);  // "-" for none

}  // namespace vantrel::fleet
