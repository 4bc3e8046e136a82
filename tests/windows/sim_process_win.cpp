// The simulator of the tests under Wine: started and stopped by the Linux
// side's sim_broker, whose loopback port is in VANTREL_SIM_BROKER. Same
// contract as the Linux SimProcess; Pid() is the broker connection.
#include "sim_process.h"

#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "deadline.h"

namespace vantrel::test {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 8000;

using Clock = std::chrono::steady_clock;

SOCKET Connect() {
  const char *port = std::getenv("VANTREL_SIM_BROKER");
  if (!port || !*port) throw std::runtime_error("SimProcess: VANTREL_SIM_BROKER is not set");
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    if (s != INVALID_SOCKET) closesocket(s);
    throw std::runtime_error("SimProcess: no simulator broker");
  }
  return s;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> extraArgs) {
  SOCKET s = Connect();
  stdout_ = static_cast<int>(s);
  pid_ = 1;
  std::string request = "START";
  for (const std::string &arg : extraArgs) request += "\t" + arg;
  request += "\n";
  send(s, request.data(), static_cast<int>(request.size()), 0);
  auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  std::string line;
  while (ReadLine(line, RemainingMs(deadline))) {
    if (line.starts_with("EXIT\t")) {
      status_ = std::atoi(line.c_str() + 5);
      break;
    }
    if (!line.starts_with("OUT\t")) continue;
    line.erase(0, 4);
    if (Announced(line)) return;
  }
  Stop();
  throw std::runtime_error("SimProcess: the simulator did not get ready (exit status " +
                           std::to_string(status_) + ")");
}

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::ReadLine(std::string &line, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (TakeLine(line)) return true;
    const SOCKET s = static_cast<SOCKET>(stdout_);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    const int left = RemainingMs(deadline);
    timeval tv{left / 1000, (left % 1000) * 1000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) return false;
    char buffer[4096];
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void SimProcess::Drain(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  while (ReadLine(line, RemainingMs(deadline))) {
    if (line.starts_with("OUT\t")) {
      output_ += line.substr(4) + "\n";
    } else if (line.starts_with("EXIT\t")) {
      status_ = std::atoi(line.c_str() + 5);
      return;
    }
  }
}

int SimProcess::Stop() {
  if (pid_ < 0) return status_;
  const SOCKET s = static_cast<SOCKET>(stdout_);
  // Lines that came before the stop are output too.
  std::string earlier;
  earlier.swap(pending_);
  for (std::size_t lf; (lf = earlier.find('\n')) != std::string::npos;) {
    std::string line = earlier.substr(0, lf);
    earlier.erase(0, lf + 1);
    if (line.starts_with("OUT\t")) output_ += line.substr(4) + "\n";
  }
  pending_ = earlier;
  send(s, "STOP\n", 5, 0);
  Drain(kStopTimeoutMs);
  // Without the exit line the output may be cut short; said here, so that
  // a dump that lacks lines is not taken for lines the scale never got.
  if (status_ == -1) {
    std::fprintf(
        stderr,
        "SimProcess: no exit status from the broker; the simulator's output may be incomplete\n");
  }
  closesocket(s);
  stdout_ = -1;
  pid_ = -1;
  return status_;
}

}  // namespace vantrel::test
