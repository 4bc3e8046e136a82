/*
 * Holds an exclusive flock on a file beside the database for the object's lifetime.
 */
#include "service_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "database.h"

namespace vantrel::fleet {

ServiceLock::ServiceLock(const std::string &databasePath) {
  const std::string path = databasePath + ".lock";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and with it the
  // lock.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw DbError(path + ": cannot create the lock file: " + std::strerror(errno));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    const ssize_t n = ::pread(fd_, holder, sizeof holder - 1, 0);
    ::close(fd_);
    fd_ = -1;
    std::string who =
        n > 0 ? " (process " + std::string(holder, static_cast<std::size_t>(n)) + ")" : "";
    throw DbError("another vantrel-fleet serve or sync is running on " + databasePath + who +
                  "; only one may drive its scales");
  }
  const std::string pid = std::to_string(::getpid());
  // Emptied first, or pid 678 written over 12345 would read 67845.
  if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) {
    // The pid is only for the message above; the lock holds without it.
  }
}

// Closing releases the lock. The file stays, since removing it could let two processes lock
// different files under one name.
ServiceLock::~ServiceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vantrel::fleet
