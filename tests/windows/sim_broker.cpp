// Linux side of the simulator tests under Wine. A Windows program cannot
// stop a Linux process, so the simulator is started and stopped here, on
// request of the test program, over one loopback connection per simulator:
//
//   test -> broker   "START" TAB arg TAB arg ... LF
//   broker -> test   "OUT" TAB line LF, for every line the simulator prints
//   test -> broker   "STOP" LF      (or the connection closes)
//   broker -> test   the remaining "OUT" lines, then "EXIT" TAB status LF
//
// Arguments that are Windows paths ("C:\...", "Z:\...") are turned into
// the Unix paths of the Wine prefix, so files the test wrote are found.
// Usage: sim_broker SIM_PATH WINEPREFIX PORT_FILE
// Prints its port into PORT_FILE and serves until SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

std::string simPath;
std::string prefix;
// Simulators running now, stopped by the broker's own SIGTERM handling.
std::mutex childrenLock;
std::set<pid_t> children;

std::string UnixPath(const std::string &arg) {
  if (arg.size() < 3 || !std::isalpha(static_cast<unsigned char>(arg[0])) || arg[1] != ':' ||
      arg[2] != '\\') {
    return arg;
  }
  const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[0])));
  std::string rest = arg.substr(2);
  for (char &c : rest) {
    if (c == '\\') c = '/';
  }
  if (drive == 'z') return rest;
  return prefix + "/dosdevices/" + drive + ":" + rest;
}

bool SendAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::vector<std::string> SplitTabs(const std::string &line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Relays the simulator's output lines from out to the client. False when
// nothing came within waitMs or the output has ended.
bool Relay(int client, int out, std::string &pending, int waitMs) {
  pollfd p{out, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(out, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
    SendAll(client, "OUT\t" + pending.substr(0, lf) + "\n");
    pending.erase(0, lf + 1);
  }
  return true;
}

// Whatever the client sent that is waiting now, without blocking.
void DiscardInput(int client) {
  char scratch[256];
  while (recv(client, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
  }
}

// An orderly end: the end of our output is sent, then the client's own
// close is awaited (bounded), reading anything it still sends, so that
// close() never meets unread input and turns into a reset.
void CloseAfterClient(int client) {
  shutdown(client, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char scratch[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{client, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    if (recv(client, scratch, sizeof scratch, 0) <= 0) break;
  }
  close(client);
}

void Serve(int client) {
  std::string request;
  char c = 0;
  while (recv(client, &c, 1, 0) == 1 && c != '\n') request.push_back(c);
  std::vector<std::string> fields = SplitTabs(request);
  if (fields.empty() || fields[0] != "START") {
    close(client);
    return;
  }
  std::vector<std::string> args = {simPath, "--listen", "127.0.0.1:0"};
  for (std::size_t i = 1; i < fields.size(); ++i) args.push_back(UnixPath(fields[i]));
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) {
    close(client);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, client);
  // The broker blocks SIGTERM for its own handling; the simulator must not
  // inherit that, or it could only ever be killed.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = 0;
  {
    std::lock_guard<std::mutex> lock(childrenLock);
    rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    if (rc == 0) children.insert(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[1]);
  if (rc != 0) {
    SendAll(client, "EXIT\t-1\n");
    close(fds[0]);
    close(client);
    return;
  }
  std::string pending;
  // Until the client says STOP or goes away. The STOP is read, not only
  // seen: a socket closed with unread input is reset instead of closed,
  // and the reset throws away whatever output the client has not yet
  // taken (a slow reader under Wine misses the tail of a long dump).
  for (;;) {
    pollfd p[2] = {{client, POLLIN, 0}, {fds[0], POLLIN, 0}};
    if (poll(p, 2, 1000) < 0) break;
    if (p[1].revents) Relay(client, fds[0], pending, 0);
    if (p[0].revents) {
      DiscardInput(client);
      break;
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    Relay(client, fds[0], pending, 10);
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      break;
    }
  }
  int code = 128 + SIGKILL;
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    // Everything it printed on the way out, to the end of its output.
    while (Relay(client, fds[0], pending, 1000)) {
    }
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  {
    std::lock_guard<std::mutex> lock(childrenLock);
    children.erase(pid);
  }
  if (!pending.empty()) SendAll(client, "OUT\t" + pending + "\n");
  SendAll(client, "EXIT\t" + std::to_string(code) + "\n");
  close(fds[0]);
  CloseAfterClient(client);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sim_broker SIM_PATH WINEPREFIX PORT_FILE\n");
    return 2;
  }
  simPath = argv[1];
  prefix = argv[2];
  signal(SIGPIPE, SIG_IGN);
  // SIGTERM is taken by one thread, which stops every simulator still
  // running before the broker ends.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGINT);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  std::thread([term] {
    int signal = 0;
    sigwait(&term, &signal);
    std::lock_guard<std::mutex> lock(childrenLock);
    for (pid_t child : children) kill(child, SIGKILL);
    _exit(0);
  }).detach();
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  if (bind(listener, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    std::perror("sim_broker");
    return 1;
  }
  { std::ofstream(std::string(argv[3]) + ".tmp") << ntohs(sa.sin_port) << "\n"; }
  std::rename((std::string(argv[3]) + ".tmp").c_str(), argv[3]);
  for (;;) {
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::thread(Serve, client).detach();
  }
}
