#include "server.h"

#include <chrono>

#include "answer_writer.h"
#include "connection.h"

namespace vantrel::sim {
namespace {

constexpr auto kDrainWait = std::chrono::seconds(5);

void Tune(platform::Socket &connection) {
  // Split answers must leave as separate pieces.
  connection.SetNoDelay(true);
  connection.SetSendTimeout(kSendTimeoutMs);
}

// Stacks whose sending is not paced by a model of the path. A system
// default such as BBR paces every segment by its estimate of the path's
// rate, which for a thousand connections answering a short line each
// millisecond costs the machine more than the answers themselves; a
// scale's own stack sends each line as it comes. Set on the listener, so that accepted
// connections never start with the default: one that did keeps pacing
// after a later change.
constexpr const char *kUnpacedStacks[] = {"cubic", "reno"};

}  // namespace

Server::Server(const Options &options, std::vector<std::unique_ptr<Scale>> &scales, Logger &log,
               const StopSignal &stop, std::function<void(std::size_t)> onChange)
    : options_(options), scales_(scales), log_(log), stop_(stop), onChange_(std::move(onChange)) {}

Server::~Server() {
  if (acceptor_.joinable()) acceptor_.join();
}

std::string Server::Listen() {
  if (options_.listenPort != 0 && options_.listenPort + scales_.size() - 1 > 65535) {
    return "ports from " + std::to_string(options_.listenPort) + " run past 65535";
  }
  for (std::size_t i = 0; i < scales_.size(); ++i) {
    uint16_t port = options_.listenPort == 0 ? 0 : static_cast<uint16_t>(options_.listenPort + i);
    std::string error;
    platform::Socket listener =
        platform::BindNumeric(options_.listenHost, port, platform::SocketType::Stream, error);
    if (!listener.Valid()) return error;
    platform::SetCongestionControl(listener, kUnpacedStacks);
    listeners_.push_back(std::move(listener));
    if (Refuses(i)) continue;
    if (!platform::StartListening(listeners_.back(), error)) return error;
  }
  return {};
}

std::string Server::Address(std::size_t i) const {
  return platform::LocalAddressText(listeners_.at(i));
}
uint16_t Server::Port(std::size_t i) const { return platform::LocalPort(listeners_.at(i)); }

bool Server::Refuses(std::size_t i) const {
  return options_.faults.refuse && FaultsApply(options_.faultScale, static_cast<int>(i) + 1);
}

void Server::Start() {
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void Server::AcceptLoop() {
  std::vector<platform::SocketHandle> handles;
  // A refusing scale's socket is not waited on: it was never made to listen.
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    handles.push_back(Refuses(i) ? platform::kNoSocket : listeners_[i].Handle());
  }
  std::vector<bool> ready;
  while (platform::WaitAnyReadableUnlessWoken(handles, stop_.Wake(), ready)) {
    for (std::size_t i = 0; i < ready.size(); ++i) {
      if (ready[i]) Accept(i);
    }
  }
}

void Server::Accept(std::size_t i) {
  bool outOfDescriptors = false;
  platform::Socket connection = platform::AcceptPending(listeners_[i], outOfDescriptors);
  if (outOfDescriptors) {
    // The pending connection stays readable; give other connections time
    // to end instead of spinning on it.
    log_.Note("server", "out of file descriptors; accepting later");
    stop_.WaitFor(50);
  }
  if (!connection.Valid()) return;
  Tune(connection);
  Spawn(std::move(connection), i);
}

void Server::Spawn(platform::Socket connection, std::size_t i) {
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
    // A thread that cannot start takes the socket down with its lambda.
    std::thread([this, socket = std::move(connection), i, number, done]() mutable {
      ConnectionContext context{*scales_[i], options_, log_, stop_, [this, i] { onChange_(i); }};
      ServeConnection(std::move(socket), context, number);
      done();
    }).detach();
  } catch (const std::system_error &) {
    log_.Note("server", "no thread for a new connection; closing it");
    done();
  }
}

void Server::Join() {
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock lock(mutex_);
  idle_.wait_for(lock, kDrainWait, [this] { return active_ == 0; });
}

}  // namespace vantrel::sim
