// A window run over more scales than the process has file descriptors for:
// the links that could not be made end as "Netowrk error", the others are
// served, and nothing crashes. Runs in a child process, whose descriptor
// limit it lowers for itself.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "plu_download.h"
#include "progress_events.h"
#include "sim_process.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr int kLinks = 12;
constexpr int kRoomForLinks = 4;

int OpenDescriptors() {
  int count = 0;
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (readdir(dir)) ++count;
  closedir(dir);
  return count - 3;  // ".", ".." and the directory's own descriptor
}

// The child's checks, as an exit code: 0 when all held.
int RunOutOfDescriptors(const std::string &address) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + kRoomForLinks);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 10;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  KQ_ResetDevice();
  std::vector<bool> open;
  for (int i = 0; i < kLinks; ++i) {
    KQ_Link *link = KQ_Connect_NoCheck(address.c_str(), 2000, 2000, 0, 1024, 0);
    open.push_back(KQ_IsConnected(link) == 1);
    KQ_AddDevice_NoCheck(link);
  }
  int opened = 0;
  for (bool o : open) opened += o ? 1 : 0;
  if (opened == 0 || opened == kLinks) return 11;
  StageVariedPlu(3);
  ProgressEvents events;
  events.Install();
  if (KQ_SetPLU_Window(nullptr, 1) != 1) return 12;
  for (int row = 0; row < kLinks; ++row) {
    const std::vector<std::string> cells = events.Column(row, 2);
    if (cells.empty()) return 13;
    const std::string expected = open[row] ? "3 / 3 (100%), Done" : "Netowrk error";
    if (cells.back() != expected) return 14;
  }
  KQ_FreeDevice();
  return 0;
}

TEST(WindowDescriptorLimit, LinksBeyondTheLimitEndAsNetworkErrorAndTheRestAreServed) {
  SimProcess sim;
  const int code = RunInChild([&] { return RunOutOfDescriptors(sim.Address()); }, 60);
  ASSERT_NE(code, -1) << "the run did not end within 60 s";
  ASSERT_LT(code, 128) << "the child crashed (signal " << code - 128 << ")";
  EXPECT_EQ(code, 0) << "10 limit, 11 none or all opened, 12 run, 13 no cell, 14 wrong end";
}

}  // namespace
}  // namespace vantrel::test
