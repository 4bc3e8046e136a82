/*
 * Runs the tool to its end or its deadline and collects what it printed. The standard streams are
 * files rather than pipes, so a child with much output does not block on a reader and the parent
 * can simply poll for its exit. The results are read after the child has been reaped, while the
 * temporary folder still exists.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "sim_files.h"

extern char **environ;

namespace vantrel::test {

namespace {

int OpenFile(const std::string &path, int flags) {
  // O_CLOEXEC keeps these descriptors out of the child; the copies dup2 makes there do not carry
  // the flag.
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("RunTool: cannot open " + path);
  return fd;
}

}  // namespace

ToolResult RunTool(const ToolCall &call) {
  TempDir dir;
  const std::string in = dir.Path("in"), out = dir.Path("out"), err = dir.Path("err");
  WriteFile(in, call.input);
  const int inFd = OpenFile(in, O_RDONLY);
  const int outFd = call.stdoutPath.empty() ? OpenFile(out, O_WRONLY | O_CREAT | O_TRUNC)
                                            : OpenFile(call.stdoutPath, O_WRONLY);
  const int errFd = OpenFile(err, O_WRONLY | O_CREAT | O_TRUNC);
  std::vector<std::string> args = call.wrapper;
  args.push_back(VANTREL_CLI_PATH);
  args.insert(args.end(), call.args.begin(), call.args.end());
  std::vector<char *> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn.
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto &e : call.env) envStrings.push_back(e);
  std::vector<char *> envp;
  for (auto &e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now; closing before rc is checked means a failed start leaves
  // none open.
  close(inFd);
  close(outFd);
  close(errFd);
  if (rc != 0) throw std::runtime_error("RunTool: cannot start the tool");
  ToolResult result;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(call.timeoutMs);
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This wait blocks, so the killed child is reaped and status holds its signal.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGKILL is 9, so a child killed at the deadline gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

}  // namespace vantrel::test
