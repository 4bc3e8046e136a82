// The service's HTTP side: the status pages, the JSON API, the metrics and
// the health check. Writes need the bearer token; without a token file
// nothing can be written at all.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "reconciler.h"

namespace httplib {
class Server;
}

namespace vantrel::fleet {

// A batch as an HTTP client sends it: the file in the body, the rest in
// the query (table, all / group / scale, at, delete, delete_missing,
// format).
struct StageRequest {
  std::string body;
  std::string contentType;
  std::map<std::string, std::string> query;
};

// Stores the batch; its JSON on success. Throws UsageError-like
// std::invalid_argument for input it refuses (400), nothing stored.
using StageHandler = std::function<nlohmann::json(const StageRequest &)>;

struct HttpSettings {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string token;  // empty: every write is refused
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
  int refreshSeconds = 10;
};

// ADDR:PORT or PORT (loopback); an std::invalid_argument otherwise.
void ParseListen(const std::string &text, HttpSettings &settings);

class HttpServer {
 public:
  HttpServer(FleetStore &store, Reconciler &reconciler, StageHandler stage, HttpSettings settings);
  ~HttpServer();
  // Binds and serves on a thread of its own; a std::runtime_error when the
  // address cannot be bound.
  void Start();
  void Stop();
  int Port() const { return port_; }

 private:
  void Routes();
  FleetStore &store_;
  Reconciler &reconciler_;
  StageHandler stage_;
  HttpSettings settings_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace vantrel::fleet
