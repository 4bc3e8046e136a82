#include "serve_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "sim_files.h"

extern char **environ;

namespace vantrel::test {

ServeProcess::ServeProcess(std::vector<std::string> args, const std::string &outputFile)
    : ServeProcess({}, std::move(args), outputFile) {}

// Looked at without reaping it, so that Stop still finds its status.
bool ServeProcess::Running() const {
  siginfo_t info{};
  return pid_ > 0 &&
         waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

ServeProcess::ServeProcess(const std::vector<std::string> &prefix, std::vector<std::string> args,
                           const std::string &outputFile)
    : outputFile_(outputFile) {
  args.insert(args.begin(), VANTREL_CLI_PATH);
  args.insert(args.begin(), prefix.begin(), prefix.end());
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("ServeProcess: cannot create " + outputFile);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  if (rc != 0) throw std::runtime_error("ServeProcess: cannot start vantrel-fleet");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (ReadFile(outputFile).find("serving ") != std::string::npos) {
      serving_ = true;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ServeProcess::~ServeProcess() { Stop(SIGKILL); }

int ServeProcess::HttpPort() const {
  const std::string out = Output();
  const auto at = out.find("http on ");
  if (at == std::string::npos) return 0;
  const auto colon = out.find(':', at);
  return std::atoi(out.c_str() + colon + 1);
}

std::string ServeProcess::Output() const { return ReadFile(outputFile_); }

int ServeProcess::Stop(int signal) {
  if (pid_ < 0) return status_;
  kill(pid_, signal);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done != pid_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

}  // namespace vantrel::test
