// Checks that sim_broker hands a slow client every line a simulator prints
// on its way out, and the exit status after them, with an orderly end of
// the connection. Runs on Linux, before the Windows programs that rely on
// the broker for the simulator's dump:
//
//   broker_check BROKER_PATH WORK_DIR
//
// The stand-in simulator is this program itself: the broker starts it with
// "--listen ...", and it then prints its "listening on" and "ready" lines,
// waits for SIGTERM and prints kLines numbered lines before it exits 3.
// Exits 0 when everything arrived, 1 with a message otherwise. Every wait
// is bounded; the broker it started is stopped by its process id.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

extern char **environ;

namespace {

// Far more than the socket buffers between broker and client hold, so that
// most of it is still on the broker's side when the broker is done writing.
constexpr int kLines = 40000;
constexpr int kExitCode = 3;

std::string Line(int i) { return "dump line " + std::to_string(i) + " of the stand-in"; }

int StandIn() {
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, nullptr);
  std::printf("listening on 127.0.0.1:1\nready\n");
  std::fflush(stdout);
  int signal = 0;
  sigwait(&term, &signal);
  for (int i = 1; i <= kLines; ++i) std::printf("%s\n", Line(i).c_str());
  std::fflush(stdout);
  return kExitCode;
}

int Fail(const std::string &why) {
  std::fprintf(stderr, "broker_check: %s\n", why.c_str());
  return 1;
}

// Reads until the connection ends or waitMs passes; false on a reset or
// an error, which is what a client of a broker that aborts sees.
bool ReadToEnd(int fd, std::string &out, int waitMs, std::string &why) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  char buffer[1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      why = "no end of the connection within " + std::to_string(waitMs) + " ms";
      return false;
    }
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0) {
      why = std::string("the connection failed: ") + std::strerror(errno);
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

int Check(const char *broker, const std::string &work) {
  const std::string portFile = work + "/broker_check.port";
  std::remove(portFile.c_str());
  std::string self = "/proc/self/exe";
  char resolved[4096];
  const ssize_t length = readlink(self.c_str(), resolved, sizeof resolved - 1);
  if (length <= 0) return Fail("cannot find this program's own path");
  self.assign(resolved, static_cast<std::size_t>(length));
  std::string prefix = work;
  char *argv[] = {const_cast<char *>(broker), self.data(), prefix.data(),
                  const_cast<char *>(portFile.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, broker, nullptr, nullptr, argv, environ) != 0)
    return Fail("cannot start the broker");
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      kill(pid, SIGTERM);
      for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } stopper{pid};

  int port = 0;
  for (int i = 0; i < 100 && port == 0; ++i) {
    std::ifstream(portFile) >> port;
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port == 0) return Fail("the broker wrote no port");
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A small window makes the broker wait on this client, as a slow reader
  // under Wine makes it wait.
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    close(fd);
    return Fail("cannot connect to the broker");
  }
  const std::string start = "START\t--dump\n";
  send(fd, start.data(), start.size(), MSG_NOSIGNAL);
  std::string got;
  char c = 0;
  while (got.find("OUT\tready\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || recv(fd, &c, 1, 0) != 1) {
      close(fd);
      return Fail("the stand-in did not get ready");
    }
    got.push_back(c);
  }
  send(fd, "STOP\n", 5, MSG_NOSIGNAL);
  // Late to read: by now the broker has written all it can and is done.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string rest;
  std::string why;
  const bool ended = ReadToEnd(fd, rest, 10000, why);
  close(fd);
  std::string want;
  for (int i = 1; i <= kLines; ++i) want += "OUT\t" + Line(i) + "\n";
  want += "EXIT\t" + std::to_string(kExitCode) + "\n";
  if (!ended)
    return Fail(why + " after " + std::to_string(rest.size()) + " of " +
                std::to_string(want.size()) + " bytes");
  if (rest != want) {
    return Fail("got " + std::to_string(rest.size()) + " bytes of " + std::to_string(want.size()) +
                ", not the simulator's whole output and its exit status");
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "--listen") return StandIn();
  if (argc != 3) {
    std::fprintf(stderr, "usage: broker_check BROKER_PATH WORK_DIR\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  return Check(argv[1], argv[2]);
}
