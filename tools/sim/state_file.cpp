/*
 * Keeps a scale's tables in a file as protocol lines. Load reads the whole text and replays it
 * through a Session, so a stored block takes the same path as a download from a host. Save writes
 * the scale's script to a temporary file and renames it over the old one, so a failed write leaves
 * the previous state in place.
 */
#include "state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "protocol/codec.h"
#include "protocol/line_reader.h"
#include "session.h"

namespace vantrel::sim {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Absent is fine (a first run); anything but a readable regular file is not.
bool ReadWhole(const std::string &path, std::string &text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero bytes mean the end of the file; a negative count fails the whole load.
      ok = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

}  // namespace

bool StateFile::Load(Scale &scale, Logger &log) {
  std::string text;
  if (!ReadWhole(path_, text)) return false;
  Session replay(scale, log, "state", nullptr);
  ForEachStreamLine(text, [&](std::string_view line) {
    if (FirstField(line) != "ECS") replay.Handle(line);
  });
  // Groups collected without their END line are dropped with the session; blocks that ended
  // earlier stay stored.
  if (replay.InDownload())
    log.Note("state", path_ + " ends inside a download; that block was not loaded");
  return true;
}

bool StateFile::Save(const Scale &scale) {
  // The snapshot is taken under the lock, so the last save is the newest.
  std::lock_guard lock(mutex_);
  std::string script = scale.Script(false);
  std::string temp = path_ + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, script);
  // close stands first so that it runs after a failed write too, and its own error also counts.
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path_.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

}  // namespace vantrel::sim
