// A PostgreSQL server of the test's own: initdb into a fresh folder and
// the server started as an unprivileged user (nobody, when the test runs
// as root), listening on the loopback or on the addresses given, with the
// fleet's roles and schema set up as a deployment has them
// (tools/fleet/share/postgres-setup.sql). The roles' passwords are random
// and live in a password file that PGPASSFILE names, so the programs the
// test starts find them as any PostgreSQL client would, and no password is
// ever on a command line. Stopped, by its process id, and removed with the
// object.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::test {

class PgCluster {
 public:
  struct Options {
    std::vector<std::string> listen = {"127.0.0.1"};
    // The networks besides the loopback that clients may connect from.
    std::vector<std::string> clients;
    std::string cpus;  // taskset's list for the server's processes; empty: any
    int maxConnections = 200;
    // Commits on the disk before they return, as a deployment has them;
    // tests leave it off for speed.
    bool durable = false;
  };
  // Whether a server can be had here at all: PostgreSQL installed, and a
  // way to run it as another user when the test runs as root. A test
  // skips where it cannot, and fails where it can but the start fails.
  static bool Available(std::string &whyNot);
  // The running server; null, with the reason in whyNot, when it did not
  // start.
  static std::unique_ptr<PgCluster> Start(const Options &options, std::string &whyNot);
  static std::unique_ptr<PgCluster> Start(std::string &whyNot) { return Start(Options{}, whyNot); }
  ~PgCluster();
  PgCluster(const PgCluster &) = delete;
  PgCluster &operator=(const PgCluster &) = delete;

  int Port() const { return port_; }
  // postgresql://ROLE@HOST:PORT/vantrel_fleet for the servers' role, the
  // schema's owner, and the test's own superuser (no password, loopback).
  std::string ServerUrl(const std::string &host = "127.0.0.1") const;
  std::string OwnerUrl(const std::string &host = "127.0.0.1") const;
  std::string AdminUrl() const;
  const std::string &PasswordFile() const { return passFile_; }
  // What `vantrel-fleet init` does as the owner: the schema made.
  void Init() const;
  // Stops the server and starts it again on the same port and data.
  bool Restart(std::string &whyNot);

 private:
  PgCluster() = default;
  bool Launch(std::string &whyNot);
  void StopServer();

  std::string folder_;
  std::string bin_;
  std::vector<std::string> asUser_;  // the command that runs a program as the unprivileged user
  std::vector<std::string> listen_;
  Options options_;
  std::string passFile_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace vantrel::test
