// LISTEN on a connection of its own, on a thread of its own: every
// notification on the fleet's channel calls changed. A connection that
// breaks is opened again every second; changed is called then too, since
// notifications sent meanwhile were lost.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "postgres_database.h"

namespace vantrel::fleet {

class PostgresListener : public ChangeListener {
 public:
  PostgresListener(PgParams params, std::function<void()> changed);
  ~PostgresListener() override;
  bool Live() const override { return live_; }

 private:
  void Run();
  // Waits for the connection's socket or the stop signal, at most ms.
  void Wait(int socket, int ms);

  PgParams params_;
  std::function<void()> changed_;
  std::atomic<bool> live_{false};
  std::atomic<bool> stopping_{false};
  int stop_ = -1;  // an eventfd
  std::thread thread_;
};

}  // namespace vantrel::fleet
