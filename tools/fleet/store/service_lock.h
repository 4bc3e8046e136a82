// One reconciler per database: serve and sync hold a lock beside the
// database file for as long as they run. The system drops it when the
// process ends, however it ends, so a restart after kill -9 takes it at once.
#pragma once

#include <string>

namespace vantrel::fleet {

class ServiceLock {
 public:
  // Takes the lock of the database at path; a DbError naming the holder
  // when another process has it.
  explicit ServiceLock(const std::string &databasePath);
  ~ServiceLock();
  ServiceLock(const ServiceLock &) = delete;
  ServiceLock &operator=(const ServiceLock &) = delete;

 private:
  int fd_ = -1;
};

}  // namespace vantrel::fleet
