/*
 * Answers the HTTP requests of one service process: HTML pages, JSON, metrics and a health check.
 * The constructor sets limits and registers the routes, Start binds the port and hands it to a
 * listening thread, and Stop ends that thread. The routes keep no copy of the fleet; each asks the
 * reconciler or the store when a request comes in, so both must outlive this object. Posting a
 * batch is the one route that writes: it checks the token, lets the stage handler store the batch
 * and then wakes the reconciler.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <stdexcept>

#include "fleet_status.h"
#include "metrics.h"
#include "pages.h"

namespace vantrel::fleet {
namespace {

// dump throws on a string that is not valid UTF-8; out of a route that ends in the exception
// handler as a 500, which replaces the status set here.
void Json(httplib::Response &res, int status, const nlohmann::json &body) {
  res.status = status;
  res.set_content(body.dump(2) + "\n", "application/json");
}

void Error(httplib::Response &res, int status, const std::string &message) {
  Json(res, status, {{"error", message}});
}

// Compared in time that does not depend on where they differ.
bool SameSecret(const std::string &given, const std::string &token) {
  // An empty token matches nothing, not even an empty secret. Equal sizes also let the loop index
  // both strings by the token's length.
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

// Accepts 1 to 64 ASCII letters, digits, dots, underscores and hyphens: "shop-1.a" passes, "a b"
// does not. The ranges are written out, so the locale has no say.
bool IsSafeName(const std::string &name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ParseListen(const std::string &text, HttpSettings &settings) {
  // The last colon, because an IPv6 address has colons of its own: "[::1]:8080" splits into
  // "[::1]" and "8080".
  const std::size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
  const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
  // inet_pton does not take the brackets.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  char *end = nullptr;
  const long value = std::strtol(port.c_str(), &end, 10);
  // Large enough for either address family; only whether the parsing succeeds is used.
  in6_addr any{};
  const bool numeric =
      inet_pton(AF_INET, host.c_str(), &any) == 1 || inet_pton(AF_INET6, host.c_str(), &any) == 1;
  // An empty port needs its own test, as strtol would read it as 0. A character left at end
  // refuses "80x", and a number too large for long comes back as a limit outside the range.
  if (port.empty() || *end || value < 0 || value > 65535 || !numeric) {
    throw std::invalid_argument("--http \"" + text +
                                "\": write ADDRESS:PORT with a numeric address, or PORT");
  }
  settings.host = host;
  settings.port = static_cast<int>(value);
}

HttpServer::HttpServer(FleetStore &store, Reconciler &reconciler, StageHandler stage,
                       HttpSettings settings)
    : store_(store),
      reconciler_(reconciler),
      stage_(std::move(stage)),
      settings_(std::move(settings)),
      server_(std::make_unique<httplib::Server>()) {
  // httplib refuses a larger body with 413, which the error handler in Routes puts into words.
  server_->set_payload_max_length(settings_.maxBodyBytes);
  server_->set_read_timeout(10, 0);
  server_->set_write_timeout(10, 0);
  server_->set_keep_alive_max_count(100);
  Routes();
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
  // Port 0 lets the system choose a free port, and port_ then holds the chosen one for Port().
  port_ = settings_.port == 0
              ? server_->bind_to_any_port(settings_.host)
              : (server_->bind_to_port(settings_.host, settings_.port) ? settings_.port : -1);
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + settings_.host + ":" +
                             std::to_string(settings_.port) +
                             " (in use, or not an address of this machine)");
  }
  // The port is bound before the thread exists, so a failure to bind reaches the caller of Start
  // as an exception.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

void HttpServer::Stop() {
  // Never started, or stopped already: this lets the destructor call Stop again after an explicit
  // one.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void HttpServer::Routes() {
  httplib::Server &s = *server_;
  // Whatever escapes a route becomes a 500 with its message; something not derived from
  // std::exception keeps the general text.
  s.set_exception_handler(
      [](const httplib::Request &, httplib::Response &res, std::exception_ptr ep) {
        std::string what = "internal error";
        try {
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception &e) {
          what = e.what();
        } catch (...) {
        }
        Error(res, 500, what);
      });
  s.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
    // httplib also comes here for errors the routes answered themselves; their message is already
    // in the body and must stay.
    if (!res.body.empty()) return;
    const std::string message = res.status == 404   ? "no such page: " + req.path
                                : res.status == 413 ? "the request is too large"
                                                    : "the request was refused";
    Error(res, res.status, message);
  });

  s.Get("/", [this](const httplib::Request &, httplib::Response &res) {
    res.set_content(StatusPage(reconciler_.FleetView(), reconciler_.Servers(),
                               reconciler_.Me().name, settings_.refreshSeconds, NowMs()),
                    "text/html; charset=utf-8");
  });
  s.Get(R"(/scales/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
    const std::string name = req.matches[1];
    if (!IsSafeName(name)) return Error(res, 400, "not a scale name");
    for (const ScaleView &v : reconciler_.FleetView()) {
      if (v.scale.name != name) continue;
      res.set_content(ScalePage(v, store_.Attempts(name, 50), store_.AuditOf(name, ""),
                                settings_.refreshSeconds, NowMs()),
                      "text/html; charset=utf-8");
      return;
    }
    Error(res, 404, "no scale is named " + name);
  });
  s.Get("/api/scales", [this](const httplib::Request &, httplib::Response &res) {
    nlohmann::json list = nlohmann::json::array();
    for (const ScaleView &v : reconciler_.FleetView()) list.push_back(ScaleJson(v));
    Json(res, 200, list);
  });
  s.Get("/api/servers", [this](const httplib::Request &, httplib::Response &res) {
    nlohmann::json list = nlohmann::json::array();
    for (const ServerSeen &server : reconciler_.Servers()) list.push_back(ServerJson(server));
    Json(res, 200, list);
  });
  s.Get(R"(/api/scales/([^/]+))", [this](const httplib::Request &req, httplib::Response &res) {
    const std::string name = req.matches[1];
    if (!IsSafeName(name)) return Error(res, 400, "not a scale name");
    for (const ScaleView &v : reconciler_.FleetView()) {
      if (v.scale.name != name) continue;
      nlohmann::json body = ScaleJson(v);
      body["attempts"] = nlohmann::json::array();
      for (const Attempt &a : store_.Attempts(name, 20)) body["attempts"].push_back(AttemptJson(a));
      return Json(res, 200, body);
    }
    Error(res, 404, "no scale is named " + name);
  });
  s.Get("/api/batches", [this](const httplib::Request &, httplib::Response &res) {
    nlohmann::json list = nlohmann::json::array();
    for (const Batch &b : store_.Batches()) list.push_back(BatchJson(b));
    Json(res, 200, list);
  });
  // The checks run in order: 403 without a configured token, 401 for a missing or wrong one, and
  // only then is stage_ called.
  s.Post("/api/batches", [this](const httplib::Request &req, httplib::Response &res) {
    if (settings_.token.empty())
      return Error(res, 403, "writes are off: the service was started without --token-file");
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // rfind from position 0 matches only at the start, so substr stays in range. The case counts:
    // "bearer x" is refused.
    if (auth.rfind(prefix, 0) != 0 || !SameSecret(auth.substr(prefix.size()), settings_.token)) {
      res.set_header("WWW-Authenticate", "Bearer");
      return Error(res, 401, "a bearer token is needed to write");
    }
    StageRequest request{req.body, req.get_header_value("Content-Type"), {}};
    // The map holds one value per name, so of a repeated parameter the last one in req.params
    // stays.
    for (const auto &[name, value] : req.params) request.query[name] = value;
    try {
      nlohmann::json batch = stage_(request);
      // Only after the batch is stored: the woken loop reads the database at once instead of
      // waiting for its next poll.
      reconciler_.Wake();
      Json(res, 201, batch);
    } catch (const std::invalid_argument &e) {
      // Only input the handler refuses is a 400; other exceptions go on to the exception handler.
      Error(res, 400, e.what());
    }
  });
  s.Get("/metrics", [this](const httplib::Request &, httplib::Response &res) {
    res.set_content(MetricsText(reconciler_.FleetView(), reconciler_.Counters()),
                    "text/plain; version=0.0.4");
  });
  // Reports the error the reconciler's threads noted last; it is cleared once the reconciler's
  // loop gets through a turn without a database error.
  s.Get("/healthz", [this](const httplib::Request &, httplib::Response &res) {
    // The service runs either way; a database it cannot reach is named.
    const std::string error = reconciler_.Counters().databaseError;
    if (error.empty()) return Json(res, 200, {{"status", "ok"}});
    Json(res, 503, {{"status", "database unreachable"}, {"error", error}});
  });
}

}  // namespace vantrel::fleet
