// One stored table of a scale: an ordered list of keyed groups. Most
// groups hold one record line; a print format holds its LAB line with its
// LAS lines and its LAE line, and a sales report its REP, RES and REE lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::sim {

struct Group {
  std::string key;
  std::vector<std::string> lines;
};

class Table {
 public:
  // Replaces the group with the same key in place, else appends it, as a
  // scale updates an item by its number.
  void Put(Group group);
  void Clear();
  // Removes the groups whose number (see NumberOf) is at most n.
  void RemoveUpTo(std::string_view code, int32_t n);
  bool Empty() const { return groups_.empty(); }
  const std::vector<Group> &Groups() const { return groups_; }

 private:
  void Reindex();

  std::vector<Group> groups_;
  // Key to position in groups_, so a large download is not quadratic.
  std::unordered_map<std::string, std::size_t> index_;
};

// The key of a group from its first line: the first field after the code,
// except reports (report number, field 7), TS1 records (record number,
// field 22) and the font (one record only).
std::string KeyOf(std::string_view code, std::string_view headLine);
// The same from the head line's fields, split already.
std::string KeyOf(std::string_view code, const std::vector<std::string_view> &fields);
// The number that a positive clear count of REP and TS1 compares with.
int32_t NumberOf(std::string_view code, std::string_view headLine);

// Codes of the lines that belong to the group a head line opens.
bool ContinuesGroup(std::string_view code, std::string_view lineCode);

}  // namespace vantrel::sim
