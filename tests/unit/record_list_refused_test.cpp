// A big list whose large blocks the system refuses goes on in single
// chunks. The refusal is real: a child process whose address space is
// limited to a little more than it already uses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/memory.h"
#include "protocol/record_list.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_UNDER_SANITIZER 1
#endif
#endif

namespace vantrel {
namespace {

#ifndef VANTREL_UNDER_SANITIZER
std::size_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  std::size_t kib = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

// The child's findings as its exit code: 0 all well, else what went wrong.
int FillWithBlocksRefused() {
  constexpr std::size_t kSize = 1000;  // packs a large block well
  RecordList list(kSize);
  const std::size_t perChunk = RecordList::kChunkBytes / kSize;
  char record[kSize] = {};
  std::size_t n = 0;
  auto append = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++n) {
      std::memcpy(record, &n, sizeof n);
      list.Append(record);
    }
  };
  append(32 * perChunk);  // the next record would take a large block
  const std::size_t mapped = MappedBytes();
  if (mapped == 0) return 10;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return 11;
  limit.rlim_cur = mapped + (std::size_t{3} << 19);  // 1.5 MiB more
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 12;
  if (platform::AllocateLargeBlock(platform::kLargeBlockBytes) != nullptr) return 13;
  append(3 * perChunk + 1);
  if (list.First() != n) return 14;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t number = 0;
    if (!list.Next(record)) return 15;
    std::memcpy(&number, record, sizeof number);
    if (number != i) return 16;
  }
  return 0;
}
#endif

TEST(RecordList, ABigListWhoseLargeBlocksAreRefusedGoesOnInSingleChunks) {
#ifdef VANTREL_UNDER_SANITIZER
  GTEST_SKIP() << "the sanitizers' own mappings do not suffer a limited address space";
#else
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(FillWithBlocksRefused());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace vantrel
