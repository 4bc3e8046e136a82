// IPv4 datagram socket for the discovery search: small buffers, time-outs
// in milliseconds, broadcast sends and receives that tell a time-out and an
// over-long datagram apart from a plain failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::platform {

struct Datagram {
  std::string address;  // sender, dotted IPv4
  uint16_t port = 0;    // sender's port
  std::string bytes;
};

enum class ReceiveStatus { Ok, TimedOut, Truncated, Failed };

class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket &&other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
  UdpSocket &operator=(UdpSocket &&other) noexcept;
  UdpSocket(const UdpSocket &) = delete;
  UdpSocket &operator=(const UdpSocket &) = delete;

  // A new IPv4 datagram socket; IsValid() is false when it cannot be made.
  static UdpSocket Create();

  bool IsValid() const { return handle_ != kInvalid; }
  void Close();

  // Socket-level options. A time-out of 0 means no limit to the platform.
  bool SetReceiveTimeout(int32_t milliseconds);
  bool SetSendTimeout(int32_t milliseconds);
  bool SetReceiveBuffer(int32_t bytes);
  bool SetSendBuffer(int32_t bytes);
  bool SetBroadcast(bool on);
  // Binds to any local address; port 0 lets the platform choose.
  bool Bind(uint16_t port);

  // One datagram to a dotted IPv4 address. True when all bytes went out.
  bool SendTo(std::string_view address, uint16_t port, std::string_view bytes);
  // One datagram of at most capacity bytes. A longer one is consumed and
  // reported as Truncated, since the platform would otherwise cut it
  // silently.
  ReceiveStatus Receive(std::size_t capacity, Datagram &out);
  // Waits at most milliseconds for a datagram to be ready: Ok when one is,
  // TimedOut when none came, Failed on error.
  ReceiveStatus WaitReadable(int32_t milliseconds);

 private:
  static constexpr intptr_t kInvalid = -1;
  explicit UdpSocket(intptr_t handle) : handle_(handle) {}
  bool SetIntOption(int name, int value);
  bool SetTimeout(int name, int32_t milliseconds);

  intptr_t handle_ = kInvalid;
};

}  // namespace vantrel::platform
