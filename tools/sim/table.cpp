/*
 * Stores groups in order of first arrival and finds them by key through a hash index of positions.
 * Put and PutAll first make room in the index, then Insert probes it and either replaces a group
 * or appends one. Whatever changes the groups drops the cached upload answer and keeps the index
 * in step with the positions. Nothing here locks, so callers must keep concurrent calls apart,
 * AnswerText included, since it writes the cache.
 */
#include "table.h"

#include <algorithm>
#include <functional>

#include "protocol/codec.h"

namespace vantrel::sim {
namespace {

// Positions count the code itself as field 0, so 0 stands for a table without a key.
int KeyField(std::string_view code) {
  if (code == "REP") return 7;
  if (code == "TS1") return 22;
  if (code == "FNT") return 0;
  return 1;
}

uint64_t KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }
uint32_t HashHalf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

}  // namespace

void Table::Put(Group group) {
  answer_.reset();
  // Keeps the index at most half full: with 16 slots the ninth group gives 18 > 16, and Rehash(9)
  // goes to 32.
  if ((groups_.size() + 1) * 2 > slots_.size()) Rehash(groups_.size() + 1);
  const uint64_t hash = KeyHash(group.key);
  Insert(std::move(group), hash);
}

void Table::PutAll(std::vector<Group> groups) {
  answer_.reset();
  Reserve(groups.size());
  std::vector<uint64_t> hashes(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) hashes[i] = KeyHash(groups[i].key);
  // The slot of a record a little further on is fetched while this one is
  // stored: the lookups of a large download are cache misses otherwise.
  constexpr std::size_t kAhead = 16;
  // Taken after Reserve, which may resize the index; the loop below relies on the size staying
  // fixed. An empty download into an empty table wraps the mask, but then no loop uses it.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (i + kAhead < groups.size()) __builtin_prefetch(&slots_[hashes[i + kAhead] & mask]);
    Insert(std::move(groups[i]), hashes[i]);
  }
}

void Table::Insert(Group group, uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  // Linear probing from the hash's low bits. It ends only at a match or an empty slot, so the
  // index must never be full.
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint64_t slot = slots_[s];
    if (slot == 0) break;
    if (static_cast<uint32_t>(slot >> 32) != HashHalf(hash)) continue;
    Group &stored = groups_[static_cast<uint32_t>(slot) - 1];
    if (stored.key == group.key) {
      // The key is equal, so position and index entry stay valid. Of duplicates within one
      // download the last wins, in the first one's place.
      stored = std::move(group);
      return;
    }
  }
  groups_.push_back(std::move(group));
  Index(groups_.size() - 1, hash);
}

void Table::Index(std::size_t i, uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = hash & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  // The position is stored plus one, so that group 0 cannot look like an empty slot.
  slots_[s] = (static_cast<uint64_t>(HashHalf(hash)) << 32) | static_cast<uint32_t>(i + 1);
}

void Table::Rehash(std::size_t groups) {
  std::size_t size = 16;
  while (size < groups * 2) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < groups_.size(); ++i) Index(i, KeyHash(groups_[i].key));
}

void Table::Clear() {
  answer_.reset();
  groups_.clear();
  slots_.clear();
}

void Table::RemoveUpTo(std::string_view code, int32_t n) {
  answer_.reset();
  // A head line without the number field counts as 0, so it goes too when n is 0 or more. Erasing
  // shifts later groups, hence the full reindex.
  std::erase_if(groups_, [&](const Group &g) {
    return !g.lines.empty() && NumberOf(code, g.lines.front()) <= n;
  });
  Reindex();
}

void Table::Reserve(std::size_t n) {
  // Grown by at least half (the index: doubled), so that many small
  // downloads stay linear.
  const std::size_t wanted = groups_.size() + n;
  if (wanted > groups_.capacity())
    groups_.reserve(std::max(wanted, groups_.capacity() + groups_.capacity() / 2));
  // Passing the slot count as the group count doubles the index: 9 groups wanted with 16 slots
  // calls Rehash(16), which gives 32.
  if (wanted * 2 > slots_.size()) Rehash(std::max(wanted, slots_.size()));
}

std::shared_ptr<const std::string> Table::AnswerText(std::string_view code,
                                                     std::string_view lineEnd) const {
  // Only lineEnd is compared, so a table must be asked with the same code each time. A holder of
  // an older answer keeps its text after the table drops it.
  if (answer_ && answerLineEnd_ == lineEnd) return answer_;
  std::size_t bytes = 0;
  for (const Group &group : groups_) {
    for (const std::string &line : group.lines) bytes += line.size() + lineEnd.size();
  }
  auto text = std::make_shared<std::string>();
  text->reserve(bytes + code.size() + 8 + lineEnd.size());
  for (const Group &group : groups_) {
    for (const std::string &line : group.lines) text->append(line).append(lineEnd);
  }
  text->append(LineBuilder("END", code).Take()).append(lineEnd);
  answer_ = std::move(text);
  answerLineEnd_ = lineEnd;
  return answer_;
}

void Table::Reindex() { Rehash(groups_.size()); }

std::size_t FieldsForKey(std::string_view code) {
  return static_cast<std::size_t>(KeyField(code)) + 1;
}

std::string KeyOf(std::string_view code, std::string_view headLine) {
  return KeyOf(code, SplitFields(headLine, kTab));
}

std::string KeyOf(std::string_view code, const std::vector<std::string_view> &fields) {
  int index = KeyField(code);
  if (index == 0) return {};
  // Head lines too short for their key share the empty key and so replace one another.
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
