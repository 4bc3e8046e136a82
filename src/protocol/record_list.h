// An ordered list of fixed-size record copies with a read cursor: the shape
// of every staging list and every per-link upload list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/memory.h"
#include "protocol/upload_charge.h"

namespace vantrel {

class RecordList {
 public:
  // Records are kept in chunks of about this many bytes. A list that grew
  // by doubling held its old and its new copy at once (a third more than
  // the records themselves for a big item master) and copied every record
  // again at each step; chunks are never moved, so a list costs its records
  // plus at most one partly filled chunk (or, for a big list, one partly
  // filled large block of a few chunks).
  static constexpr std::size_t kChunkBytes = std::size_t{256} << 10;

  explicit RecordList(std::size_t recordSize)
      : recordSize_(recordSize), perChunk_(std::max<std::size_t>(1, kChunkBytes / recordSize)) {}

  std::size_t RecordSize() const { return recordSize_; }
  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  // Emptying also rewinds the cursor, so a walk that was not restarted after
  // a new upload begins at the first record instead of pointing past the end.
  // The chunks stay for the next fill: an upload repeated on a link then
  // writes into memory it already has instead of faulting in new pages.
  void Clear() {
    count_ = 0;
    cursor_ = 0;
  }
  void Append(const void *record) { std::memcpy(AppendSlot(), record, recordSize_); }
  // Room for one more record at the end, counted at once; the caller fills
  // all of its bytes. Lets an upload parse straight into the list.
  void *AppendSlot() {
    std::size_t chunk = count_ / perChunk_;
    if (chunk == chunks_.size()) Grow();
    void *slot = chunks_[chunk] + (count_ % perChunk_) * recordSize_;
    ++count_;
    return slot;
  }
  const void *At(std::size_t i) const {
    return chunks_[i / perChunk_] + (i % perChunk_) * recordSize_;
  }
  void *At(std::size_t i) { return chunks_[i / perChunk_] + (i % perChunk_) * recordSize_; }

  // The walk: First puts the cursor on the first record and returns the
  // count; Next copies the record under the cursor out and moves on.
  std::size_t First() {
    cursor_ = 0;
    return Count();
  }
  bool Next(void *out) {
    if (cursor_ >= count_) return false;
    std::memcpy(out, At(cursor_), recordSize_);
    ++cursor_;
    return true;
  }

  // For an upload list: what its uploads count against the process-wide
  // total. It is kept while the list lives, since emptying keeps the
  // chunks, and each upload into the list starts from it.
  UploadCharge held;

 private:
  // Frees a block the way it was had.
  struct BlockFree {
    std::size_t largeBytes = 0;  // 0: an ordinary heap array
    void operator()(char *block) const {
      if (largeBytes != 0) {
        platform::FreeLargeBlock(block, largeBytes);
      } else {
        delete[] block;
      }
    }
  };
  using Block = std::unique_ptr<char, BlockFree>;

  void Grow();

  // Chunks a list takes one by one before it tries large blocks.
  static constexpr std::size_t kChunksBeforeBlocks = 32;

  std::size_t recordSize_;
  std::size_t perChunk_;
  std::vector<char *> chunks_;  // where each chunk's records begin
  std::vector<Block> blocks_;   // what holds the chunks
  std::size_t count_ = 0;
  std::size_t cursor_ = 0;
  bool blocksDearer_ = false;  // a large block was refused or slow to get
};

}  // namespace vantrel
