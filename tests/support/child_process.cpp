/*
 * Forks, runs the body in the child and polls for its exit every 10 ms, which lets the parent give
 * up at a deadline; a child that overruns is killed and reaped before the function returns.
 */
#include "child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace vantrel::test {

int RunInChild(const std::function<int()> &body, int timeoutSeconds) {
  const pid_t child = fork();
  if (child < 0) return -1;
  // _exit skips the exit handlers and stdio buffers inherited from the test process; only the low
  // 8 bits of the body's result reach the parent.
  if (child == 0) _exit(body());
  int status = 0;
  const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > give) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vantrel::test
