// The scale's side of the point-to-point sections, in the benchmark's own
// process.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common.h"

namespace end_to_end {

// The scale's side for the point-to-point figures: reads and drops what it
// is sent, counting the bytes; answers every upload request, with the bulk
// answer for the PLU table when one is set and an END line otherwise; and,
// for the flow-controlled mode, grants the configured allowance to every
// request. Optionally keeps the bytes, to learn what a download looks like.
class Peer {
 public:
  explicit Peer(int core) : core_(core) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener_, 64);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { Accept(); });
  }
  ~Peer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    accepter_.join();
    for (auto &t : connections_) t.join();
  }

  uint16_t Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint64_t Received() const { return received_.load(); }
  // Waits until at least total bytes have come in; false after 60 s.
  bool WaitFor(uint64_t total) const {
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (received_.load() < total) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void Capture(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    capturing_ = on;
    captured_.clear();
  }
  std::string Captured() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captured_;
  }
  void SetBulkAnswer(std::string answer) { bulk_ = std::move(answer); }
  uint64_t Grants() const { return grants_.load(); }
  // Waits until data bytes and the two bytes of every allowance request
  // granted since grantsBefore have come in after start.
  bool WaitForData(uint64_t start, uint64_t data, uint64_t grantsBefore) const {
    auto deadline = Clock::now() + std::chrono::seconds(120);
    while (received_.load() < start + data + 2 * (grants_.load() - grantsBefore)) {
      if (Clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }
  void SetAllowance(int allowance) { allowance_ = allowance; }

 private:
  void Accept() {
    PinTo(core_);
    for (;;) {
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      if (stop_) {
        close(fd);
        return;
      }
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  std::string AllowanceReply() const {
    std::string digits = std::to_string(allowance_.load());
    return std::string("\x1b") + static_cast<char>('0' + digits.size()) + "S" + digits;
  }

  // The host waits for the answer to each of its requests, so a request is
  // always the last thing received when it is complete: only the stream's
  // last bytes are looked at, and a download costs no scan.
  void Serve(int fd) {
    PinTo(core_);
    std::vector<char> buffer(256 << 10);
    std::string last;  // the stream's last bytes
    for (;;) {
      ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      std::string_view got(buffer.data(), static_cast<std::size_t>(n));
      if (capturing_) {
        std::lock_guard<std::mutex> lock(mutex_);
        captured_.append(got);
      }
      last.append(got.substr(got.size() > 64 ? got.size() - 64 : 0));
      if (last.size() > 64) last.erase(0, last.size() - 64);
      if (Answer(fd, last)) last.clear();
      received_ += static_cast<uint64_t>(n);
    }
    close(fd);
  }

  // Answers the request the bytes end with, if any.
  bool Answer(int fd, std::string_view tail) {
    if (tail.ends_with("\x1bR")) {
      SendAll(fd, AllowanceReply());
      ++grants_;
      return true;
    }
    if (!tail.ends_with("\r\n")) return false;
    std::size_t start = tail.rfind("\r\n", tail.size() - 3);
    std::string_view line = tail.substr(start == std::string_view::npos ? 0 : start + 2);
    if (!line.starts_with("UPL\t")) return false;
    std::size_t codeEnd = line.find('\t', 4);
    if (codeEnd == std::string_view::npos) return false;
    std::string_view code = line.substr(4, codeEnd - 4);
    if (code == "END") return false;
    if (code == "PLU" && !bulk_.empty()) {
      SendAll(fd, bulk_);
    } else {
      SendAll(fd, "END\t" + std::string(code) + "\t\r\n");
    }
    return true;
  }

  int core_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread accepter_;
  std::vector<std::thread> connections_;
  std::atomic<uint64_t> received_{0};
  std::mutex mutex_;
  std::atomic<bool> capturing_{false};
  std::string captured_;
  std::string bulk_;
  std::atomic<int> allowance_{-1};
  std::atomic<uint64_t> grants_{0};
};

// The link's information upload ends with an acknowledgement the peer may
// not have counted yet when KQ_Connect returns; the figures start after it.
inline KQ_Link *Connect(const Peer &peer, int bufferSize) {
  KQ_Link *link = KQ_Connect(peer.Address().c_str(), 3000, 10000, 0, bufferSize, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return link;
}

}  // namespace end_to_end
