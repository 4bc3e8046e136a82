// Starts the scale simulator for a test and stops it again.
//
//   vantrel::test::SimProcess sim({"--count", "2"});
//   connect to sim.Address(0) ("127.0.0.1:PORT") or sim.Port(1) ...
//   int status = sim.Stop();   // or let the destructor stop it
//
// The simulator runs VANTREL_SIM_PATH with "--listen 127.0.0.1:0" followed
// by the extra arguments (a later --listen among them wins). The constructor waits at most 10 s for its
// "listening on" lines and its "ready" line and throws std::runtime_error
// when they do not come. It is stopped by its process id only: SIGTERM, a
// bounded wait, then SIGKILL.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> extraArgs = {});
  // Started through prefix: another network namespace, a CPU set
  // ({"nsenter", "-t", PID, "-n", "--", "taskset", "-c", "3"}); each of
  // them runs the next program in its own place, so Pid() stays the
  // simulator's.
  SimProcess(const std::vector<std::string> &prefix, std::vector<std::string> extraArgs);
  ~SimProcess();
  SimProcess(const SimProcess &) = delete;
  SimProcess &operator=(const SimProcess &) = delete;

  // Number of scales that announced a port (one per --count).
  std::size_t Count() const { return addresses_.size(); }
  // "127.0.0.1:PORT" of scale i (0-based).
  const std::string &Address(std::size_t i = 0) const { return addresses_.at(i); }
  uint16_t Port(std::size_t i = 0) const;
  // Discovery port from "udp listening on", 0 when --udp was not given.
  uint16_t UdpPort() const { return udpPort_; }
  // "ADDR:PORT" the discovery responder is bound to; empty without --udp.
  const std::string &UdpAddress() const { return udpAddress_; }
  pid_t Pid() const { return pid_; }

  // SIGTERM, up to 5 s for the exit, then SIGKILL. Returns the exit code,
  // 128 + signal number when it was killed by a signal, -1 when it was not
  // running. Standard output written meanwhile is kept in Output().
  int Stop();
  // Everything the simulator wrote to standard output after "ready".
  const std::string &Output() const { return output_; }

 private:
  bool ReadLine(std::string &line, int timeoutMs);
  void Drain(int timeoutMs);
  // The next whole line already received, if there is one.
  bool TakeLine(std::string &line);
  // Notes the ports of a "listening on" line; true for "ready".
  bool Announced(const std::string &line);

  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string pending_;
  std::string output_;
  std::vector<std::string> addresses_;
  uint16_t udpPort_ = 0;
  std::string udpAddress_;
  int status_ = -1;
};

}  // namespace vantrel::test
