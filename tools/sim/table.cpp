#include "table.h"


#include "protocol/codec.h"

namespace vantrel::sim {
namespace {

int KeyField(std::string_view code) {
  if (code == "REP") return 7;
  if (code == "TS1") return 22;
  if (code == "FNT") return 0;
  return 1;
}

}  // namespace

void Table::Put(Group group) {
  auto [at, added] = index_.try_emplace(group.key, groups_.size());
  if (!added) {
    groups_[at->second] = std::move(group);
    return;
  }
  groups_.push_back(std::move(group));
}

void Table::Clear() {
  groups_.clear();
  index_.clear();
}

void Table::RemoveUpTo(std::string_view code, int32_t n) {
  std::erase_if(groups_, [&](const Group &g) {
    return !g.lines.empty() && NumberOf(code, g.lines.front()) <= n;
  });
  Reindex();
}

void Table::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < groups_.size(); ++i) index_.emplace(groups_[i].key, i);
}

std::string KeyOf(std::string_view code, std::string_view headLine) {
  return KeyOf(code, SplitFields(headLine, kTab));
}

std::string KeyOf(std::string_view code, const std::vector<std::string_view> &fields) {
  int index = KeyField(code);
  if (index == 0) return {};
  if (static_cast<std::size_t>(index) >= fields.size()) return {};
  return std::string(fields[static_cast<std::size_t>(index)]);
}

int32_t NumberOf(std::string_view code, std::string_view headLine) {
  std::vector<std::string_view> fields = SplitFields(headLine, kTab);
  auto index = static_cast<std::size_t>(KeyField(code));
  return index < fields.size() ? ReadDecimal(fields[index], 0) : 0;
}

bool ContinuesGroup(std::string_view code, std::string_view lineCode) {
  if (code == "LAB") return lineCode == "LAS" || lineCode == "LAE";
  if (code == "REP") return lineCode == "RES" || lineCode == "REE";
  return false;
}

}  // namespace vantrel::sim
