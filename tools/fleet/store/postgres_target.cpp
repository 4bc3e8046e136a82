#include "postgres_target.h"

#include <libpq-fe.h>

#include <map>
#include <memory>

namespace vantrel::fleet {
namespace {

bool IsUri(const std::string &where) {
  return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

// The keywords the target sets; empty when libpq cannot read it.
std::map<std::string, std::string> Keywords(const std::string &where, bool &ok) {
  std::map<std::string, std::string> set;
  char *error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
      PQconninfoParse(where.c_str(), &error), PQconninfoFree);
  PQfreemem(error);
  ok = options != nullptr;
  if (!options) return set;
  for (const PQconninfoOption *o = options.get(); o->keyword; ++o) {
    if (o->val && *o->val) set[o->keyword] = o->val;
  }
  return set;
}

}  // namespace

bool IsPostgresTarget(const std::string &where) {
  if (IsUri(where)) return true;
  // A file name with "=" in it that is not a list of libpq's keywords stays a file.
  bool ok = false;
  return where.find('=') != std::string::npos && !Keywords(where, ok).empty() && ok;
}

std::string DescribeTarget(const std::string &where) {
  bool ok = false;
  auto set = Keywords(where, ok);
  if (!ok) return "a PostgreSQL database (its connection string cannot be read)";
  std::string text = "postgresql://";
  if (set.count("user")) text += set["user"] + "@";
  text += set.count("host") ? set["host"] : set.count("hostaddr") ? set["hostaddr"] : "";
  if (set.count("port")) text += ":" + set["port"];
  if (set.count("dbname")) text += "/" + set["dbname"];
  return text;
}

bool TargetHasPassword(const std::string &where) {
  bool ok = false;
  return Keywords(where, ok).count("password") > 0;
}

}  // namespace vantrel::fleet
