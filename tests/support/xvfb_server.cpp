/*
 * Starts helper processes for the view tests and makes sure they end with the object that owns
 * them. XvfbServer hands the child a pipe, waits for the display number on it and keeps that as
 * the sign of success. Both classes leave pid_ at -1 when the spawn fails, and both stop their
 * child through StopChild.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

extern char **environ;

namespace vantrel::test {

namespace {

constexpr const char *kXvfb = "/usr/bin/Xvfb";

// The number may arrive in pieces, so text is gathered until a newline. Time-out, end of file and
// error all give an empty string.
std::string ReadDisplayNumber(int fd, int timeoutMs) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buf[32];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return {};
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

void StopChild(pid_t pid) {
  // A pid of -1 would make kill signal every process the user may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Looks 100 times at 20 ms intervals, about 2 s, before SIGKILL. Both ways wait for the child,
  // so no zombie stays behind.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

bool XvfbServer::Installed() { return access(kXvfb, X_OK) == 0; }

XvfbServer::XvfbServer() {
  if (!Installed()) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Puts the pipe's write end at descriptor 3, the number given to -displayfd below.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char *argv[] = {kXvfb,        "-displayfd", "3",   "-screen", "0",
                        "800x600x24", "-nolisten",  "tcp", nullptr};
  const int rc = posix_spawn(&pid_, kXvfb, &actions, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, a server that exits early gives end of file at once instead of
  // a full 10 s wait.
  close(fds[1]);
  if (rc != 0) {
    // After a failed spawn the content of pid_ is not specified, so it is reset for the
    // destructor.
    pid_ = -1;
    close(fds[0]);
    return;
  }
  const std::string number = ReadDisplayNumber(fds[0], 10000);
  close(fds[0]);
  // "7" becomes ":7". Without a number display_ stays empty, yet pid_ is kept so that the
  // destructor stops the child.
  if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() { StopChild(pid_); }

// args points into the caller's strings, which need to live only until the spawn returns. argv
// must name at least the program, which is looked up in PATH.
BackgroundProgram::BackgroundProgram(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram() { StopChild(pid_); }

// The exit status is dropped: a command that fails silently looks like one that prints nothing,
// and so does a failed popen.
std::string RunCommand(const std::string &command, int timeoutSeconds) {
  const std::string line =
      "timeout " + std::to_string(timeoutSeconds) + " " + command + " 2>/dev/null";
  FILE *pipe = popen(line.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

}  // namespace vantrel::test
