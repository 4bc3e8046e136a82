// An ordered list of fixed-size record copies with a read cursor: the shape
// of every staging list and every per-link upload list.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace vantrel {

class RecordList {
 public:
  explicit RecordList(std::size_t recordSize) : recordSize_(recordSize) {}

  std::size_t RecordSize() const { return recordSize_; }
  std::size_t Count() const { return bytes_.size() / recordSize_; }
  bool Empty() const { return bytes_.empty(); }

  // Emptying also rewinds the cursor, so a walk that was not restarted after
  // a new upload begins at the first record instead of pointing past the end.
  void Clear() {
    bytes_.clear();
    cursor_ = 0;
  }
  void Append(const void *record) {
    bytes_.append(static_cast<const char *>(record), recordSize_);
  }
  const void *At(std::size_t i) const { return bytes_.data() + i * recordSize_; }
  void *At(std::size_t i) { return bytes_.data() + i * recordSize_; }

  // The walk: First puts the cursor on the first record and returns the
  // count; Next copies the record under the cursor out and moves on.
  std::size_t First() {
    cursor_ = 0;
    return Count();
  }
  bool Next(void *out) {
    if (cursor_ >= Count()) return false;
    std::memcpy(out, At(cursor_), recordSize_);
    ++cursor_;
    return true;
  }

 private:
  std::size_t recordSize_;
  std::string bytes_;
  std::size_t cursor_ = 0;
};

}  // namespace vantrel
