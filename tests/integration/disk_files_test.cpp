// Files as the system gives them. The script file is created for its owner
// only, since it holds passwords, and on a full disk every write that does
// not fit, the trailer included, fails the call that made it. A file read
// whole stops at its bound while it is read, not only by the size it shows
// before.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "child_process.h"
#include "platform/file_read.h"
#include "sim_files.h"
#include "vantrel/vantrel.h"

namespace vantrel::test {
namespace {

constexpr std::string_view kHeader = "ECS\tVER\t100\t\r\n";
constexpr std::string_view kTrailer = "END\tECS\t\r\n";

mode_t ModeOf(const std::string &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(ScriptFileOnDisk, IsReadableByItsOwnerOnly) {
  TempDir dir;
  const mode_t mask = umask(022);
  const std::string fresh = dir.Path("fresh.ecs"), old = dir.Path("old.ecs");
  WriteFile(old, "kept by someone else");
  chmod(old.c_str(), 0644);
  for (const std::string &path : {fresh, old}) {
    KQ_Link *link = KQ_OpenFile(nullptr, path.c_str());
    ASSERT_NE(link, nullptr) << path;
    EXPECT_EQ(KQ_SetPassword(link, 1, 1234567), 1);
    KQ_Close(link);
    EXPECT_EQ(ModeOf(path), 0600u) << path;
  }
  umask(mask);
  // A device is written to, and left as it is.
  KQ_Link *null = KQ_OpenFile(nullptr, "/dev/null");
  ASSERT_NE(null, nullptr);
  KQ_Close(null);
  EXPECT_EQ(ModeOf("/dev/null"), 0666u);
}

// Barcodes whose record lines fill exactly lineBytes.
void StageBarcodesFilling(std::size_t lineBytes) {
  constexpr std::size_t kFixed = 42;  // a line with Number 1 and an empty name
  KQ_SetFirstBarcode();
  while (lineBytes > 0) {
    BarcodeRecord r;
    KQ_InitBarcode(&r);
    r.Number = 1;
    const std::size_t name = lineBytes > kFixed + 255 ? 200 : lineBytes - kFixed;
    std::memset(r.Name, 'n', name);
    r.Name[name] = '\0';
    KQ_SetNextBarcode(&r);
    lineBytes -= kFixed + name;
  }
}

// In a private mount namespace a tmpfs of one 4 KiB page: a download whose
// lines, its END line included, fill the page exactly leaves no room for
// the trailer, and the download, not the close, reports it; the script
// then ends with what was written whole and the trailer.
int FullDiskChild(const std::string &folder) {
  if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0) return 77;
  const std::string script = folder + "/full.ecs";
  KQ_Link *link = KQ_OpenFile(nullptr, script.c_str());
  if (!link) return 10;
  StageBarcodesFilling(4096 - kHeader.size() - std::strlen("DWL\tBAR\t\r\n") -
                       std::strlen("END\tBAR\t\r\n"));
  if (KQ_SetBarcode(link) != 0 || KQ_GetLastError() != ENOSPC) return 11;
  KQ_SetFirstBarcode();
  // A failed write stays failed, for the same reason.
  if (KQ_SetBarcode(link) != 0 || KQ_GetLastError() != ENOSPC) return 12;
  KQ_Close(link);
  const std::string written = ReadFile(script);
  if (written.size() != 4096 || !written.starts_with(std::string(kHeader) + "DWL\tBAR\t\r\nBAR\t"))
    return 13;
  if (!written.ends_with("\t\r\n" + std::string(kTrailer)) ||
      written.find("END\tBAR") != std::string::npos) {
    return 14;
  }
  return 0;
}

TEST(ScriptFileOnDisk, AFullDiskFailsTheDownloadWhoseTrailerDoesNotFit) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("disk").c_str(), 0700), 0);
  const int code = RunInChild([&] { return FullDiskChild(dir.Path("disk")); }, 30);
  if (code == 77) GTEST_SKIP() << "no private mount namespace can be made here";
  EXPECT_EQ(code, 0)
      << "10 no link, 11 and 12 downloads not failed with ENOSPC, 13 and 14 script wrong";
}

// A file of the proc file system shows the size 0 and has more: the bound
// holds for what is read.
TEST(FileReading, StopsAtTheBoundWhileItReads) {
  const std::string status = "/proc/self/status";
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileWhole(status, bytes));
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_TRUE(platform::ReadableRegularFile(status, 100));
  EXPECT_FALSE(platform::ReadFileWhole(status, bytes, 100));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vantrel::test
