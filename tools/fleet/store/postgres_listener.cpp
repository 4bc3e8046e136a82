/*
 * Runs a thread that waits on its own connection's socket and calls changed_ when notifications
 * arrive. Run replaces a missing or broken connection at the top of its loop. The callback runs on
 * this thread and the destructor joins it, so a callback that blocks also holds up destruction.
 */
#include "postgres_listener.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace vantrel::fleet {

PostgresListener::PostgresListener(PgParams params, std::function<void()> changed)
    : params_(std::move(params)), changed_(std::move(changed)) {
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_ < 0) throw std::runtime_error("cannot listen for changes: no eventfd");
  thread_ = std::thread([this] { Run(); });
}

PostgresListener::~PostgresListener() {
  // Set before the write, so the woken thread sees it. The eventfd is never read, so later waits
  // return at once too.
  stopping_ = true;
  const uint64_t one = 1;
  if (::write(stop_, &one, sizeof one) < 0) {
    // The flag alone ends the loop within its next second.
  }
  thread_.join();
  ::close(stop_);
}

void PostgresListener::Wait(int socket, int ms) {
  pollfd fds[2] = {{stop_, POLLIN, 0}, {socket, POLLIN, 0}};
  ::poll(fds, socket >= 0 ? 2 : 1, ms);
}

void PostgresListener::Run() {
  PGconn *conn = nullptr;
  while (!stopping_) {
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      live_ = false;
      PQfinish(conn);
      std::string error;
      conn = ConnectPostgres(params_, error);
      PGresult *listen = conn ? PQexec(conn, "LISTEN vantrel_fleet") : nullptr;
      const bool ok = listen && PQresultStatus(listen) == PGRES_COMMAND_OK;
      PQclear(listen);
      if (!ok) {
        Wait(-1, 1000);
        continue;
      }
      live_ = true;
      // Called after LISTEN, so a change made in between is still notified.
      changed_();  // what was notified while nobody listened
    }
    Wait(PQsocket(conn), 10'000);
    if (stopping_) break;
    if (!PQconsumeInput(conn)) {
      PQfinish(conn);
      conn = nullptr;
      continue;
    }
    bool notified = false;
    while (PGnotify *n = PQnotifies(conn)) {
      notified = true;
      PQfreemem(n);
    }
    // Several notifications read together make one call.
    if (notified) changed_();
  }
  PQfinish(conn);
}

}  // namespace vantrel::fleet
