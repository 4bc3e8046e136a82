/*
 * Plays the far end of a TCP link for one test. The TcpPeer constructor opens the listener and
 * starts a thread that accepts one client, wraps it in a PeerConnection and hands that to the
 * test's script. The script reads and writes on that thread while the test works the other end.
 * Waits are bounded by kWaitMs, and reads return what they have got when time runs out.
 */
#include "tcp_peer.h"

#include "clock_read.h"

#include "platform/clock.h"

namespace vantrel::test {

namespace {
constexpr int32_t kWaitMs = 3000;
}

PeerConnection::PeerConnection(platform::Socket s) : socket_(std::move(s)) {
  socket_.SetReceiveTimeout(kWaitMs);
  socket_.SetSendTimeout(kWaitMs);
}

std::string PeerConnection::Read(std::size_t n) {
  std::string out;
  // Bytes that trickle in would restart the socket's own time-out with each receive, so the loop
  // also needs a deadline of its own.
  int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (out.size() < n && platform::MonotonicMs() < deadline) {
    char buf[4096];
    // Asks for no more than is missing, so what follows stays in the socket for the next read.
    std::size_t want = std::min(sizeof buf, n - out.size());
    platform::IoResult r = socket_.Receive(buf, want);
    if (r.status != platform::IoResult::Status::Done) break;
    out.append(buf, r.bytes);
  }
  return out;
}

std::string PeerConnection::ReadLine() {
  std::string out;
  int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (platform::MonotonicMs() < deadline) {
    // One byte at a time, since there is no buffer to keep bytes read past the CR LF.
    char c = 0;
    platform::IoResult r = socket_.Receive(&c, 1);
    if (r.status != platform::IoResult::Status::Done) break;
    out.push_back(c);
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) break;
  }
  return out;
}

std::string PeerConnection::ReadToEnd() {
  std::string out;
  int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (platform::MonotonicMs() < deadline) {
    char buf[4096];
    platform::IoResult r = socket_.Receive(buf, sizeof buf);
    if (r.status != platform::IoResult::Status::Done) break;
    out.append(buf, r.bytes);
  }
  return out;
}

std::string PeerConnection::AnswerClockRead() {
  std::string read = ReadLine();
  // Anything but the expected request goes back unanswered, so the test can compare it.
  if (read != kClockRequest) return read;
  Write(kClockAnswer);
  return read + ReadLine();
}

bool PeerConnection::SawClose() {
  char buf[64];
  int64_t deadline = platform::MonotonicMs() + kWaitMs;
  while (platform::MonotonicMs() < deadline) {
    platform::IoResult r = socket_.Receive(buf, sizeof buf);
    if (r.status == platform::IoResult::Status::Closed) return true;
    if (r.status != platform::IoResult::Status::Done) return false;
  }
  return false;
}

void PeerConnection::Write(const std::string &bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // A send may take only a part of the bytes; the loop goes on from there. A failure ends it
    // without a report.
    platform::IoResult r = socket_.Send(bytes.data() + sent, bytes.size() - sent);
    if (r.status != platform::IoResult::Status::Done) return;
    sent += r.bytes;
  }
}

// Port 0 lets the system pick a free one. The listener is open before the thread starts, so a
// client can connect as soon as the constructor returns.
TcpPeer::TcpPeer(Script script)
    : listener_(platform::Socket::ListenTcp({platform::kLoopback, 0}, 4)) {
  platform::Endpoint local;
  if (listener_.LocalName(local)) port_ = local.port;
  thread_ = std::thread([this, script = std::move(script)] {
    // When no client comes in time the script is skipped, so Join still returns.
    platform::Socket s = listener_.Accept(kWaitMs);
    if (!s.Valid()) return;
    PeerConnection conn(std::move(s));
    script(conn);
  });
}

TcpPeer::~TcpPeer() { Join(); }

void TcpPeer::Join() {
  // A test may call Join itself before the destructor does; the second call finds nothing to join.
  if (thread_.joinable()) thread_.join();
}

std::string TcpPeer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

uint16_t ClosedLoopbackPort() {
  platform::Socket s = platform::Socket::ListenTcp({platform::kLoopback, 0}, 1);
  platform::Endpoint local;
  s.LocalName(local);
  return local.port;
}

}  // namespace vantrel::test
