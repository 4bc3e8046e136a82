/*
 * Answers discovery queries on a datagram socket from a thread of its own. Open binds the socket,
 * Start takes the entries and launches the thread, and Loop serves queries until the stop signal
 * wakes it. The entries are set before the thread exists and not changed by it, so they need no
 * lock.
 */
#include "udp.h"

#include "protocol/codec.h"

namespace vantrel::sim {

std::string DiscoveryReply(const DiscoveryEntry &entry) {
  LineBuilder line("UDP");
  line.Signed(entry.tcpPort).Field(entry.name);
  return line.Take() + "\r\n";
}

// Only whole CR LF pairs are cut, so "UDP" TAB CR LF matches while a lone LF at the end does not.
bool IsDiscoveryQuery(std::string_view datagram) {
  while (datagram.ends_with("\r\n")) datagram.remove_suffix(2);
  return datagram == "UDP\t" || datagram == "UDP";
}

// Waits for the loop to end, so stop must be triggered before a started responder is destroyed.
UdpResponder::~UdpResponder() { Join(); }

std::string UdpResponder::Open(const std::string &host, uint16_t port,
                               const std::string &answerFrom) {
  // Checked before binding, so a bad address opens no socket.
  if (!answerFrom.empty()) {
    answerFrom_ = platform::ParseIpv4(answerFrom);
    if (!answerFrom_) return "bad address " + answerFrom;
  }
  std::string error;
  socket_ = platform::BindNumeric(host, port, platform::SocketType::Datagram, error,
                                  answerFrom_.has_value());
  return error;
}

std::string UdpResponder::Address() const { return platform::LocalAddressText(socket_); }

void UdpResponder::Start(std::vector<DiscoveryEntry> entries) {
  entries_ = std::move(entries);
  thread_ = std::thread([this] { Loop(); });
}

void UdpResponder::Join() {
  if (thread_.joinable()) thread_.join();
}

void UdpResponder::Loop() {
  char buffer[512];
  while (platform::WaitReadableUnlessWoken(socket_, stop_.Wake())) {
    platform::DatagramPeer from;
    std::optional<std::size_t> n = platform::ReceiveDatagram(socket_, buffer, sizeof buffer, from);
    // A receive that yields nothing does not end the loop; it goes back to waiting.
    if (!n) continue;
    std::string_view datagram(buffer, *n);
    log_.Received("udp", datagram);
    if (!IsDiscoveryQuery(datagram)) continue;
    for (const DiscoveryEntry &entry : entries_) {
      std::string reply = DiscoveryReply(entry);
      log_.Sent("udp", reply);
      platform::SendDatagram(socket_, reply, from, answerFrom_);
    }
  }
}

}  // namespace vantrel::sim
