/*
 * Runs the current test a second time in a child process with its own network namespace and turns
 * the child's result into the parent's. The parent first tries whether a namespace can be made,
 * then starts the same binary with a filter for this one test. Two environment variables carry the
 * state across: the test name tells the child that it is inside, and the mark path names the file
 * it writes as proof.
 */
#include "netns.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char **environ;

namespace vantrel::test {

namespace {

constexpr const char *kTestVar = "VANTREL_NETNS_TEST";
constexpr const char *kMarkVar = "VANTREL_NETNS_MARK";
constexpr int kChildLimitMs = 120000;

std::string CurrentTestName() {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Root can create a network namespace directly; other users need a user namespace that maps them
// to root as well.
const char *UnshareFlag() { return geteuid() == 0 ? "-n" : "-rn"; }

pid_t Spawn(const std::vector<std::string> &args, char **env) {
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env) != 0) return -1;
  return pid;
}

// Waits for the child within the limit; kills it (by its id) past it.
int WaitChild(pid_t pid, int limitMs) {
  // A pidfd becomes readable when the process exits, which gives the wait a time limit that
  // waitpid itself lacks.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    if (poll(&p, 1, limitMs) == 0) kill(pid, SIGKILL);
    close(pidfd);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Death by signal becomes 128 plus its number, as in a shell: a child killed at the limit gives
  // 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool CanUnshare() {
  pid_t pid = Spawn({"unshare", UnshareFlag(), "true"}, environ);
  return pid > 0 && WaitChild(pid, 10000) == 0;
}

// The && chain ends at the first step that fails, so the test binary never starts on a
// half-configured network. In the call from RunChild, "netns" becomes $0 of the shell, and "$@"
// holds the binary and its filter.
std::string SetupScript(const std::vector<std::string> &addresses) {
  std::string script = "ip link set lo up && ip route add 255.255.255.255/32 dev lo";
  for (const auto &a : addresses) script += " && ip addr add " + a + "/32 dev lo";
  return script + " && exec \"$@\"";
}

std::vector<std::string> ChildEnvironment(const std::string &test, const std::string &mark) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    std::string_view entry(*e);
    // Drops inherited values, so that the child finds just the entries added below.
    if (entry.starts_with(kTestVar) || entry.starts_with(kMarkVar)) continue;
    env.emplace_back(entry);
  }
  env.push_back(std::string(kTestVar) + "=" + test);
  env.push_back(std::string(kMarkVar) + "=" + mark);
  return env;
}

NetnsRole RunChild(const std::vector<std::string> &addresses) {
  std::string test = CurrentTestName();
  // Resolved here, because in the started processes /proc/self/exe would name unshare or the
  // shell.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string mark = (std::filesystem::temp_directory_path() /
                      ("vantrel-netns-" + std::to_string(getpid()) + ".mark"))
                         .string();
  // A leftover file from an earlier process with the same id would pass as proof.
  std::filesystem::remove(mark);
  std::vector<std::string> envStrings = ChildEnvironment(test, mark);
  std::vector<char *> env;
  // These pointers lead into envStrings, which must stay unchanged until Spawn returns.
  for (auto &e : envStrings) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = Spawn({"unshare", UnshareFlag(), "sh", "-c", SetupScript(addresses), "netns", self,
                     "--gtest_filter=" + test},
                    env.data());
  EXPECT_GT(pid, 0) << "cannot start the test in a private network namespace";
  if (pid <= 0) return NetnsRole::Parent;
  int code = WaitChild(pid, kChildLimitMs);
  // The mark proves the child really ran this test body; a filter that
  // matched nothing would also exit with 0.
  bool entered = std::filesystem::exists(mark);
  std::filesystem::remove(mark);
  EXPECT_EQ(code, 0) << "the test failed inside its private network namespace";
  EXPECT_TRUE(entered) << "the test did not run inside its private network namespace";
  return NetnsRole::Parent;
}

}  // namespace

NetnsRole EnterPrivateNetns(const std::vector<std::string> &addresses) {
  const char *inside = std::getenv(kTestVar);
  // The name must match the running test; this is what stops the child from starting a child of
  // its own.
  if (inside && CurrentTestName() == inside) {
    if (const char *mark = std::getenv(kMarkVar)) std::ofstream(mark) << "entered\n";
    return NetnsRole::Inside;
  }
  if (!CanUnshare()) return NetnsRole::Unavailable;
  return RunChild(addresses);
}

}  // namespace vantrel::test
