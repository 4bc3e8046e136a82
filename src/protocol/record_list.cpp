#include "protocol/record_list.h"

#include <atomic>
#include <chrono>

namespace vantrel {

namespace {

using Clock = std::chrono::steady_clock;

// Small pages come at about 3 GB/s on a current machine, large ones at
// ten times that; a large block that takes longer than this (2 GB/s) is
// one the system had to fetch from elsewhere.
constexpr Clock::duration kDearBlock = std::chrono::milliseconds(1);
// How long after a slow block no list tries another: on a machine whose
// large pages are dear, each try costs a few milliseconds more than small
// pages would, so they are tried again only now and then.
constexpr Clock::duration kDearPause = std::chrono::seconds(10);

// Until when (steady clock ticks) large blocks are not tried; shared by the
// lists of every thread.
std::atomic<Clock::rep> &TheBlockPauseEnd() {
  static std::atomic<Clock::rep> end{0};
  return end;
}

bool BlocksPaused() {
  return Clock::now().time_since_epoch().count() <
         TheBlockPauseEnd().load(std::memory_order_relaxed);
}

}  // namespace

// A list past a few megabytes is a big upload or staging under way: it
// takes its chunks several at a time in one large block, whose pages the
// system provides far more cheaply than as many small ones (in a first
// upload that faulting in cost more than the parse). Smaller lists keep
// single chunks, so a short list holds at most one partly used chunk, and
// so do record sizes that would leave much of a block unused.
//
// Whether large pages pay depends on the machine: some virtual machines
// hand memory that sat free back to their host, and a large page of it then
// costs several times what the same bytes in small pages do (a 100,000
// record upload took four times as long). So a list keeps to single chunks
// once a large block was slow to get, or refused, and for a while no other
// list tries one either. Only speed is at stake.
void RecordList::Grow() {
  const std::size_t chunkBytes = perChunk_ * recordSize_;
  if (!blocksDearer_ && chunks_.size() >= kChunksBeforeBlocks &&
      chunkBytes <= platform::kLargeBlockBytes && !BlocksPaused()) {
    const std::size_t perBlock = platform::kLargeBlockBytes / chunkBytes;
    const std::size_t used = perBlock * chunkBytes;
    if (platform::kLargeBlockBytes - used <= platform::kLargeBlockBytes / 64) {
      const Clock::time_point start = Clock::now();
      char *data = static_cast<char *>(platform::AllocateLargeBlock(used));
      if (data != nullptr) {
        blocks_.push_back(Block(data, BlockFree{used}));
        const Clock::time_point end = Clock::now();
        if (end - start > kDearBlock) {
          blocksDearer_ = true;
          TheBlockPauseEnd().store((end + kDearPause).time_since_epoch().count(),
                                   std::memory_order_relaxed);
        }
        for (std::size_t k = 0; k < perBlock; ++k) chunks_.push_back(data + k * chunkBytes);
        return;
      }
      blocksDearer_ = true;
    }
  }
  Block block(new char[chunkBytes]);
  // Records fill a chunk front to back and only the last chunk is ever
  // partly used, so its pages are all wanted: take them in one go.
  platform::PrefaultForWrite(block.get(), chunkBytes);
  char *data = block.get();
  blocks_.push_back(std::move(block));
  chunks_.push_back(data);
}

}  // namespace vantrel
