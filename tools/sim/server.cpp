#include "server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "connection.h"
#include "net_address.h"

namespace vantrel::sim {
namespace {

// A host that stops reading must not pin a connection thread for ever.
constexpr int kSendTimeoutSeconds = 10;
constexpr auto kDrainWait = std::chrono::seconds(5);

void Tune(int fd) {
  int one = 1;
  // Split answers must leave as separate pieces.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval timeout{kSendTimeoutSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

}  // namespace

Server::Server(const Options &options, std::vector<std::unique_ptr<Scale>> &scales, Logger &log,
               const StopSignal &stop, std::function<void(std::size_t)> onChange)
    : options_(options), scales_(scales), log_(log), stop_(stop), onChange_(std::move(onChange)) {}

Server::~Server() {
  if (acceptor_.joinable()) acceptor_.join();
  for (int fd : listeners_) close(fd);
}

std::string Server::Listen() {
  if (options_.listenPort != 0 && options_.listenPort + scales_.size() - 1 > 65535) {
    return "ports from " + std::to_string(options_.listenPort) + " run past 65535";
  }
  for (std::size_t i = 0; i < scales_.size(); ++i) {
    uint16_t port = options_.listenPort == 0 ? 0 : static_cast<uint16_t>(options_.listenPort + i);
    std::string error;
    int fd = BoundSocket(options_.listenHost, port, SOCK_STREAM, error);
    if (fd < 0) return error;
    listeners_.push_back(fd);
    if (Refuses(i)) continue;
    if (listen(fd, SOMAXCONN) != 0) return std::string("cannot listen: ") + std::strerror(errno);
  }
  return {};
}

std::string Server::Address(std::size_t i) const { return LocalAddress(listeners_.at(i)); }
uint16_t Server::Port(std::size_t i) const { return LocalPort(listeners_.at(i)); }

bool Server::Refuses(std::size_t i) const {
  return options_.faults.refuse && FaultsApply(options_.faultScale, static_cast<int>(i) + 1);
}

void Server::Start() { acceptor_ = std::thread([this] { AcceptLoop(); }); }

void Server::AcceptLoop() {
  std::vector<pollfd> fds;
  // A refusing scale's socket is not polled: it was never made to listen.
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    fds.push_back({Refuses(i) ? -1 : listeners_[i], POLLIN, 0});
  }
  fds.push_back({stop_.Fd(), POLLIN, 0});
  while (true) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds.back().revents != 0) return;
    for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) Accept(i);
    }
  }
}

void Server::Accept(std::size_t i) {
  int fd = accept4(listeners_[i], nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    // The pending connection stays readable; give other connections time
    // to end instead of spinning on it.
    log_.Note("server", "out of file descriptors; accepting later");
    stop_.WaitFor(50);
  }
  if (fd < 0) return;
  Tune(fd);
  Spawn(fd, i);
}

void Server::Spawn(int fd, std::size_t i) {
  {
    std::lock_guard lock(mutex_);
    ++active_;
  }
  auto done = [this] {
    std::lock_guard lock(mutex_);
    --active_;
    idle_.notify_all();
  };
  // Numbered here, in accept order: taken on the new thread, two
  // connections accepted back to back could swap numbers, and the faults
  // of --fault-conn would hit the wrong one.
  const int number = scales_[i]->NextConnectionNumber();
  try {
    std::thread([this, fd, i, number, done] {
      ConnectionContext context{*scales_[i], options_, log_, stop_, [this, i] { onChange_(i); }};
      ServeConnection(fd, context, number);
      done();
    }).detach();
  } catch (const std::system_error &) {
    log_.Note("server", "no thread for a new connection; closing it");
    close(fd);
    done();
  }
}

void Server::Join() {
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, kDrainWait, [this] { return active_ == 0; });
}

}  // namespace vantrel::sim
