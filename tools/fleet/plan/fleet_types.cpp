#include "fleet_types.h"

namespace vantrel::fleet {

const char *ScopeKindName(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::Group:
      return "group";
    case ScopeKind::Scale:
      return "scale";
    default:
      return "all";
  }
}

std::optional<ScopeKind> ParseScopeKind(const std::string &name) {
  if (name == "all") return ScopeKind::All;
  if (name == "group") return ScopeKind::Group;
  if (name == "scale") return ScopeKind::Scale;
  return std::nullopt;
}

std::string GroupsText(const std::vector<std::string> &groups) {
  std::string text;
  for (const std::string &g : groups) {
    if (!text.empty()) text += ',';
    text += g;
  }
  return text;
}

std::vector<std::string> GroupsFromText(const std::string &text) {
  std::vector<std::string> groups;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    groups.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return groups;
}

}  // namespace vantrel::fleet
