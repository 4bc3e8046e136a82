// One stored table of a scale: an ordered list of keyed groups. Most
// groups hold one record line; a print format holds its LAB line with its
// LAS lines and its LAE line, and a sales report its REP, RES and REE lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
  // Put of every group in turn, for a whole download at once.
  void PutAll(std::vector<Group> groups);
  void Clear();
  // Removes the groups whose number (see NumberOf) is at most n.
  void RemoveUpTo(std::string_view code, int32_t n);
  bool Empty() const { return groups_.empty(); }
  const std::vector<Group> &Groups() const { return groups_; }
  // Every line of the table, each followed by lineEnd, then the END line of
  // an upload of code: the whole answer to an upload, encoded once and
  // shared until the table changes.
  std::shared_ptr<const std::string> AnswerText(std::string_view code,
                                                std::string_view lineEnd) const;

 private:
  // Room for n more groups, before a large download is stored.
  void Reserve(std::size_t n);
  void Reindex();
  // Rebuilds the index with room for `groups` groups.
  void Rehash(std::size_t groups);
  // Put into an index with room for one more group.
  void Insert(Group group, uint64_t hash);
  // Indexes groups_[i], whose key is not in the index yet.
  void Index(std::size_t i, uint64_t hash);

  std::vector<Group> groups_;
  // Key to position in groups_, so a large download is not quadratic: open
  // addressing over a power-of-two table at most half full, each slot the
  // key's hash in the high half and the position plus one in the low half
  // (0: empty). A lookup touches one slot line and, on a match of the hash
  // half, the group's key; a node-based map cost a few cache misses and an
  // allocation per record, the most of what storing a download took.
  std::vector<uint64_t> slots_;
  mutable std::shared_ptr<const std::string> answer_;
  mutable std::string answerLineEnd_;
};

// The key of a group from its first line: the first field after the code,
// except reports (report number, field 7), TS1 records (record number,
// field 22) and the font (one record only).
std::string KeyOf(std::string_view code, std::string_view headLine);
// The same from the head line's fields, split already.
std::string KeyOf(std::string_view code, const std::vector<std::string_view> &fields);
// How many leading fields of a head line KeyOf looks at.
std::size_t FieldsForKey(std::string_view code);
// The number that a positive clear count of REP and TS1 compares with.
int32_t NumberOf(std::string_view code, std::string_view headLine);

// Codes of the lines that belong to the group a head line opens.
bool ContinuesGroup(std::string_view code, std::string_view lineCode);

}  // namespace vantrel::sim
