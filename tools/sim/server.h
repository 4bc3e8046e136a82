// The TCP side: one listening socket per scale, one accept thread for all
// of them, one thread per connection.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "options.h"
#include "platform/server_socket.h"
#include "scale.h"
#include "stop_signal.h"

namespace vantrel::sim {

class Server {
 public:
  // onChange(i) runs after scale i stored a download or a clear.
  Server(const Options &options, std::vector<std::unique_ptr<Scale>> &scales, Logger &log,
         const StopSignal &stop, std::function<void(std::size_t)> onChange);
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  // Binds and listens for every scale; returns an error text, empty on success.
  std::string Listen();
  // "ADDR:PORT" of scale i, valid after Listen.
  std::string Address(std::size_t i) const;
  uint16_t Port(std::size_t i) const;

  void Start();
  // Returns once the accept thread and, within a bounded wait, every
  // connection have ended after the stop signal.
  void Join();

 private:
  bool Refuses(std::size_t i) const;
  void AcceptLoop();
  void Accept(std::size_t i);
  void Spawn(platform::Socket connection, std::size_t i);

  const Options &options_;
  std::vector<std::unique_ptr<Scale>> &scales_;
  Logger &log_;
  const StopSignal &stop_;
  std::function<void(std::size_t)> onChange_;
  std::vector<platform::Socket> listeners_;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int active_ = 0;
};

}  // namespace vantrel::sim
