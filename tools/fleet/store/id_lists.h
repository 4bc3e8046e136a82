// Statements about many scales name them in lists of a fixed length, the
// places left over NULL (which matches nothing): each such statement has
// one text, which SQLite prepares once, and a thousand scales cost a few
// statements rather than a thousand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database.h"

namespace vantrel::fleet {

constexpr std::size_t kIdListLength = 64;

// "($first, $first+1, ...)", kIdListLength parameters.
std::string IdList(int first);

// ids in lists of kIdListLength, each padded with NULL, after the leading
// parameters lead.
std::vector<DbParams> IdListParams(const std::vector<int64_t> &ids, const DbParams &lead = {});

}  // namespace vantrel::fleet
