/*
 * Writes the placeholder list of a statement and cuts ids into parameter sets that fill it, one
 * execution per set.
 */
#include "id_lists.h"

namespace vantrel::fleet {

std::string IdList(int first) {
  std::string text = "(";
  for (std::size_t i = 0; i < kIdListLength; ++i) {
    if (i) text += ", ";
    text += '$';
    text += std::to_string(first + static_cast<int>(i));
  }
  return text + ")";
}

std::vector<DbParams> IdListParams(const std::vector<int64_t> &ids, const DbParams &lead) {
  std::vector<DbParams> lists;
  // After two lead parameters the list is IdList(3). 70 ids give two sets, the second with 6 ids
  // and 58 NULLs.
  for (std::size_t at = 0; at < ids.size(); at += kIdListLength) {
    DbParams params = lead;
    for (std::size_t i = 0; i < kIdListLength; ++i) {
      params.push_back(at + i < ids.size() ? DbValue(ids[at + i]) : DbValue());
    }
    lists.push_back(std::move(params));
  }
  return lists;
}

}  // namespace vantrel::fleet
