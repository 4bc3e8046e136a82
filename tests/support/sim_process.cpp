#include "sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "deadline.h"

extern char **environ;

// Builds without the simulator (the sanitizer run of the unit tests) still
// compile the support library; starting a simulator there fails at once.
#ifndef VANTREL_SIM_PATH
#define VANTREL_SIM_PATH ""
#endif

namespace vantrel::test {
namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string> &args, int stdoutFd) {
  std::vector<char *> argv;
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

SimProcess::SimProcess(std::vector<std::string> extraArgs) : SimProcess({}, std::move(extraArgs)) {}

SimProcess::SimProcess(const std::vector<std::string> &prefix, std::vector<std::string> extraArgs) {
  std::vector<std::string> args = prefix;
  args.insert(args.end(), {VANTREL_SIM_PATH, "--listen", "127.0.0.1:0"});
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("SimProcess: no pipe");
  pid_ = Spawn(args, fds[1]);
  close(fds[1]);
  stdout_ = fds[0];
  if (pid_ < 0) {
    close(stdout_);
    throw std::runtime_error("SimProcess: cannot start " + args[0]);
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  std::string line;
  while (ReadLine(line, RemainingMs(deadline))) {
    if (Announced(line)) return;
  }
  Stop();
  close(stdout_);
  stdout_ = -1;
  throw std::runtime_error("SimProcess: the simulator did not get ready (exit status " +
                           std::to_string(status_) + ")");
}

SimProcess::~SimProcess() {
  Stop();
  if (stdout_ >= 0) close(stdout_);
}

bool SimProcess::ReadLine(std::string &line, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (TakeLine(line)) return true;
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Keeps reading standard output so a simulator printing at exit never
// blocks on a full pipe, until the child has exited or the time is up.
void SimProcess::Drain(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool endOfOutput = false;
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      // What the pipe still holds was written before the exit (a --dump of
      // more than a pipe's worth ends there): it is part of the output.
      while (!endOfOutput) {
        pollfd rest{stdout_, POLLIN, 0};
        if (poll(&rest, 1, 0) <= 0) break;
        char buffer[4096];
        ssize_t n = read(stdout_, buffer, sizeof buffer);
        if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
        else endOfOutput = true;
      }
      return;
    }
    int left = RemainingMs(deadline);
    if (left == 0) return;
    // Once the output has ended only the exit is left to wait for.
    pollfd p{endOfOutput ? -1 : stdout_, POLLIN, 0};
    if (poll(&p, 1, left < 10 ? left : 10) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
    else endOfOutput = true;
  }
}

int SimProcess::Stop() {
  if (pid_ < 0) return status_;
  kill(pid_, SIGTERM);
  Drain(kStopTimeoutMs);
  if (pid_ >= 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = 128 + SIGKILL;
    pid_ = -1;
  }
  output_ += pending_;
  pending_.clear();
  return status_;
}

}  // namespace vantrel::test
