/*
 * Builds and takes down a separate network namespace by running the system's own tools as child
 * processes. The constructor starts one long-lived holder process, and its id then stands for the
 * namespace: commands enter through it and links are moved to it. Short commands run to their end
 * one at a time, and a failure becomes an exception, so a set-up step that fails stops those after
 * it. The destructor kills the holder.
 */
#include "host_namespace.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace vantrel::test {
namespace {

// Returns the child's id, or -1 when it could not be started. The argv pointers point into the
// strings of args, which outlive the call.
pid_t Spawn(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a child cannot read the test's own input or wait for
  // it.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::string Joined(const std::vector<std::string> &args) {
  std::string text;
  for (const std::string &a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

}  // namespace

void RunCommand(const std::vector<std::string> &args) {
  const pid_t pid = Spawn(args);
  if (pid < 0) throw std::runtime_error("cannot run " + Joined(args));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child runs, which leaves room to check the deadline
  // between polls.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise remain as a zombie.
      waitpid(pid, &status, 0);
      throw std::runtime_error(Joined(args) + " did not end within 10 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(Joined(args) + " failed");
}

HostNamespace::HostNamespace() {
  // Everything in the namespace goes with the test, should it die before
  // its objects could end them.
  holder_ = Spawn({"setpriv", "--pdeathsig", "KILL", "--", "unshare", "-n", "sleep", "3600"});
  if (holder_ < 0) throw std::runtime_error("cannot make a network namespace (unshare)");
  // unshare made the namespace once sleep runs in it: until then the
  // process is still in the test's own.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string mine = "/proc/self/ns/net",
                    its = "/proc/" + std::to_string(holder_) + "/ns/net";
  char a[64] = {}, b[64] = {};
  while (std::chrono::steady_clock::now() < end) {
    const ssize_t n = readlink(its.c_str(), b, sizeof b - 1);
    // readlink writes no terminating zero. For a the spare zeroed byte supplies it; b is cut at n,
    // the length just read.
    if (readlink(mine.c_str(), a, sizeof a - 1) > 0 && n > 0 && std::string(a) != std::string(b, n))
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Inside({"ip", "link", "set", "lo", "up"});
}

HostNamespace::~HostNamespace() {
  if (holder_ < 0) return;
  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);
}

std::vector<std::string> HostNamespace::Enter() const {
  return {"setpriv", "--pdeathsig",           "KILL", "--", "nsenter",
          "-t",      std::to_string(holder_), "-n",   "--"};
}

void HostNamespace::Inside(std::vector<std::string> args) {
  std::vector<std::string> full = Enter();
  // Enter ends with "--", so options in args reach the program and are not taken by nsenter.
  full.insert(full.end(), args.begin(), args.end());
  RunCommand(full);
}

void HostNamespace::Link(const std::string &name, const std::string &inside,
                         const std::string &outside) {
  // The peer is created directly in the holder's namespace, which is why both ends can bear the
  // same name.
  RunCommand({"ip", "link", "add", name, "type", "veth", "peer", "name", name, "netns",
              std::to_string(holder_)});
  RunCommand({"ip", "addr", "add", outside + "/24", "dev", name});
  RunCommand({"ip", "link", "set", name, "up"});
  Inside({"ip", "addr", "add", inside + "/24", "dev", name});
  Inside({"ip", "link", "set", name, "up"});
}

void HostNamespace::Route(const std::string &net, const std::string &via) {
  Inside({"ip", "route", "add", net, "via", via});
}

void HostNamespace::SetLink(const std::string &name, bool up) {
  RunCommand({"ip", "link", "set", name, up ? "up" : "down"});
}

}  // namespace vantrel::test
