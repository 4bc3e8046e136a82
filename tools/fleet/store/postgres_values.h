// Values between the store and libpq: parameters as libpq takes them
// (text, and records as binary bytea), and the columns of a result, typed
// by the type the server says each has.
#pragma once

#include <string>
#include <vector>

#include "database.h"

struct pg_result;

namespace vantrel::fleet {

class PgParamArrays {
 public:
  explicit PgParamArrays(const DbParams &params);
  int Count() const { return static_cast<int>(values_.size()); }
  const unsigned *Types() const { return types_.data(); }
  const char *const *Values() const { return values_.data(); }
  const int *Lengths() const { return lengths_.data(); }
  const int *Formats() const { return formats_.data(); }

 private:
  std::vector<std::string> numbers_;
  std::vector<unsigned> types_;
  std::vector<const char *> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

DbRow PgRow(pg_result *result, int row);
// What a statement that succeeded gave back.
DbOutcome PgOutcome(pg_result *result);

}  // namespace vantrel::fleet
