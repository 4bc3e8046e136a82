// The simulator for the sections that go through it: started as a child,
// stopped by its process id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "common.h"

extern char **environ;

namespace end_to_end {

class Sim {
 public:
  // Blocks until the child prints "ready", its output ends or 30 s pass. Nothing is thrown on
  // failure: if the child never started, Addresses() stays empty, which callers have to check.
  explicit Sim(std::vector<std::string> extra) {
    std::vector<std::string> args = {options.sim, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char *> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
    // output does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end too, read() could not report the end of the stream
    // when the child exits.
    close(fds[1]);
    out_ = fds[0];
    std::string pending;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (pid_ > 0 && Clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      std::size_t lf;
      // A read can stop in the middle of a line; the unfinished part waits in pending for the next
      // one.
      while ((lf = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, lf);
        pending.erase(0, lf + 1);
        if (line == "ready") return;
        if (line.rfind("listening on ", 0) == 0) addresses_.push_back(line.substr(13));
      }
    }
  }
  ~Sim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // At most 500 rounds of up to 10 ms, about 5 s. Output is read and dropped meanwhile, so
      // that a child blocked on a full pipe can go on to exit.
      for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        char buf[4096];
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(out_, buf, sizeof buf) <= 0) {
        }
      }
      // If the loop has already reaped the child, this returns -1 and not 0, so SIGKILL goes only
      // to a child that still runs.
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (out_ >= 0) close(out_);
  }
  const std::vector<std::string> &Addresses() const { return addresses_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::vector<std::string> addresses_;
};

// Reads until the stream ends with marker; false on an error, the end of
// the stream or 60 s without a byte.
inline bool ReadUntil(int fd, std::string_view marker) {
  timeval wait{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::vector<char> buffer(1 << 20);
  std::string tail;
  for (;;) {
    ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return false;
    tail.append(buffer.data(), static_cast<std::size_t>(n));
    // Keeping just the last marker.size() bytes finds a marker split over two receives: of the 10
    // bytes of "END\tTIM\t\r\n", 4 may come in one and 6 in the next.
    if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
    if (tail == marker) return true;
  }
}

}  // namespace end_to_end
