// The serving side of sockets, for programs that stand in for scales:
// binding a numeric IPv4 or IPv6 address, listening and accepting, waiting
// on several sockets and a wake-up signal at once, and datagrams answered
// from a chosen source address.
//
// The library itself only connects and searches (socket.h, udp_socket.h),
// so nothing here has to exist on every platform the library is built for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace vantrel::platform {

// Becomes readable for good once raised, so that every wait of every thread
// that includes it wakes up, however many there are.
class WakeSignal {
 public:
  // Throws std::runtime_error when the platform gives no such signal.
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal &) = delete;
  WakeSignal &operator=(const WakeSignal &) = delete;

  void Raise();
  // Waits at most ms milliseconds; true when the signal is raised.
  bool WaitFor(int32_t ms) const;
  // Waits until the steady clock reaches due, never returning before it
  // unless the signal is raised (then true), to the precision of the
  // platform's timers rather than whole milliseconds.
  bool WaitUntil(std::chrono::steady_clock::time_point due) const;
  SocketHandle Handle() const { return read_; }

 private:
  SocketHandle read_ = kNoSocket;
  SocketHandle write_ = kNoSocket;
};

enum class SocketType { Stream, Datagram };

// A socket bound to host:port, host being a numeric IPv4 or IPv6 address
// (no name lookup). A stream socket may rebind an address whose earlier
// connections are still winding down; shared lets other sockets bind the
// same address and port (several responders to one broadcast). Not Valid on
// failure, with the reason in error.
Socket BindNumeric(const std::string &host, uint16_t port, SocketType type, std::string &error,
                   bool shared = false);
// Listens with the platform's largest backlog; false with the reason in error.
bool StartListening(Socket &socket, std::string &error);
// Takes one pending connection off a listening socket that is readable.
// Not Valid when there was none or it failed; outOfDescriptors tells the
// failure that lasts until other sockets close.
Socket AcceptPending(const Socket &listener, bool &outOfDescriptors);

// As much of bytes as the stack takes without waiting, as one record of
// its own: the stack keeps it apart from what was written before and
// after, never merging it into a larger segment. A peer whose receive
// window is smaller than a segment (a host with a buffer of about 1 KB) is
// sent each record as soon as it fits, where a merged run of records would
// wait for the stack's probes of a closed window, which back off to
// seconds. Done with the count taken, 0 when the send buffer is full
// (never TimedOut); Closed or Failed when the peer is gone.
IoResult SendRecordNow(Socket &socket, std::string_view bytes);

// Has the stack run the socket's congestion control with the first of
// names it offers; false when it takes none of them (the socket keeps the
// system's default).
bool SetCongestionControl(Socket &socket, std::span<const char *const> names);

// "ADDR:PORT" (an IPv6 address as "[ADDR]:PORT") of the socket's local end;
// empty when it has none.
std::string LocalAddressText(const Socket &socket);
uint16_t LocalPort(const Socket &socket);
// The same of the connected peer's end.
std::string PeerAddressText(const Socket &socket);

// Waits without a time limit until the socket is readable (a peer that
// closed counts) or the signal is raised; false when raised or on failure.
bool WaitReadableUnlessWoken(const Socket &socket, const WakeSignal &wake);
// The same over several sockets, kNoSocket entries being skipped: ready[i]
// tells whether sockets[i] has something to read.
bool WaitAnyReadableUnlessWoken(std::span<const SocketHandle> sockets, const WakeSignal &wake,
                                std::vector<bool> &ready);

// A datagram sender's address, kept as the platform gave it, to answer to.
struct DatagramPeer {
  alignas(8) unsigned char bytes[128] = {};
  uint32_t size = 0;
};

// A dotted IPv4 address in host byte order; nothing when the text is not one.
std::optional<uint32_t> ParseIpv4(const std::string &text);

// One datagram of at most capacity bytes (a longer one is cut there);
// nothing on failure.
std::optional<std::size_t> ReceiveDatagram(const Socket &socket, char *data, std::size_t capacity,
                                           DatagramPeer &from);
// One datagram to peer; with sourceIpv4 it leaves from that local address,
// whatever address the socket is bound to. False when it was not sent.
bool SendDatagram(const Socket &socket, std::string_view bytes, const DatagramPeer &to,
                  std::optional<uint32_t> sourceIpv4 = std::nullopt);

}  // namespace vantrel::platform
