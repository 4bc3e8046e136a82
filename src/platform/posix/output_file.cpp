#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::platform {

namespace {
int Fd(std::intptr_t handle) { return static_cast<int>(handle); }
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
}  // namespace

bool OutputFile::Create(const std::string &path) {
  Close();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  struct stat info {};
  positionable_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // A file that was there keeps its mode through O_CREAT; it is narrowed
  // here. Only a regular file: /dev/null is no one's to change.
  if (positionable_ && (info.st_mode & 0777) != kOwnerOnly) fchmod(fd, kOwnerOnly);
  handle_ = fd;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (!IsOpen()) return false;
  while (!bytes.empty()) {
    const ssize_t n =
        positionable_ ? pwrite(Fd(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset))
                      : write(Fd(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that took nothing had no room for more.
      writeError_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool OutputFile::Truncate(uint64_t size) {
  return IsOpen() && positionable_ && ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0;
}

void OutputFile::Close() {
  if (IsOpen()) close(Fd(handle_));
  handle_ = kNone;
  positionable_ = false;
}

}  // namespace vantrel::platform
