// A worker's progress reaches its window spaced out: every step of a short
// transfer, at most one every few milliseconds after that, and always the
// last count reached, before the row's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "run/transfer_task.h"

namespace vantrel {
namespace {

std::vector<int32_t> PostedDones(TransferQueue &queue) {
  std::vector<int32_t> dones;
  while (auto m = queue.TryTake()) {
    EXPECT_EQ(m->kind, TransferMessage::Kind::Progress);
    EXPECT_EQ(m->total, 100000);
    dones.push_back(m->done);
  }
  return dones;
}

TEST(ProgressPosts, LongTransferPostsItsFirstStepsThenSpacedOutAndAlwaysItsLast) {
  TransferQueue queue;
  TransferTask task;
  task.window = &queue;
  constexpr int32_t kSteps = 100000;
  const int64_t started = platform::MonotonicMs();
  {
    TaskObserver observer(task);
    observer.Started(kSteps);
    for (int32_t i = 0; i < kSteps; ++i) observer.Progress(i);
  }
  const int64_t elapsedMs = platform::MonotonicMs() - started;
  const std::vector<int32_t> dones = PostedDones(queue);
  constexpr int32_t kFirst = TaskObserver::kStepsAlwaysPosted;
  ASSERT_GT(dones.size(), static_cast<std::size_t>(kFirst));
  for (int32_t i = 0; i < kFirst; ++i) EXPECT_EQ(dones[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(dones.back(), kSteps - 1);
  EXPECT_TRUE(std::is_sorted(dones.begin(), dones.end()));
  // One post per interval begun, the first steps and the last on top.
  const auto bound =
      static_cast<std::size_t>(kFirst + elapsedMs / TaskObserver::kProgressIntervalMs + 2);
  EXPECT_LE(dones.size(), bound) << elapsedMs << " ms";
}

TEST(ProgressPosts, ShortTransferPostsEveryStepOnce) {
  TransferQueue queue;
  TransferTask task;
  task.window = &queue;
  {
    TaskObserver observer(task);
    observer.Started(100000);
    for (int32_t i = 0; i < 8; ++i) observer.Progress(i);
  }
  EXPECT_EQ(PostedDones(queue), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace vantrel
