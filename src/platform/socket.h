// TCP sockets for the links: an owning wrapper with millisecond time-outs,
// a connect bounded in time, and the calling thread's last socket error.
//
// Error codes are the platform's own (errno values here). Every failing call
// stores its code in a thread-local slot at the moment it fails, because
// errno is overwritten by whatever the library does next; KQ_GetLastError
// reads that slot. A receive or send that ends because its time-out passed
// stores ETIMEDOUT (not EAGAIN), so a host sees one code for "the scale did
// not answer in time", as it would under other socket stacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/call_deadline.h"

namespace vantrel::platform {

// A socket as the operating system numbers it; -1 (and 0) mean none.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// An IPv4 address and port in host byte order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

// The platform's dotted-address parser: no name lookup; a text that does not
// parse gives 255.255.255.255.
uint32_t ParseDottedAddress(const std::string &text);
inline constexpr uint32_t kLoopback = 0x7F000001u;

// The calling thread's last socket error, and the codes the links compare
// against.
int LastSocketError();
void SetLastSocketError(int code);
int TimedOutError();
int MessageTooLongError();
int InvalidArgumentError();
// Stored when the peer closed or reset the connection, so that a host asking
// after such a failure learns why instead of reading 0.
int ConnectionResetError();

struct IoResult {
  enum class Status { Done, Closed, TimedOut, Failed };
  Status status = Status::Failed;
  std::size_t bytes = 0;  // bytes moved when Done
  // The value a C send or recv call would have returned, for the trace.
  int CallResult() const {
    if (status == Status::Done) return static_cast<int>(bytes);
    return status == Status::Closed ? 0 : -1;
  }
};

enum class Readiness { Ready, TimedOut, Failed };

class Socket {
 public:
  Socket() = default;
  explicit Socket(SocketHandle handle) : handle_(handle) {}
  ~Socket() { Close(); }
  Socket(Socket &&other) noexcept
      : deadline_(other.deadline_),
        receiveTimeoutMs_(other.receiveTimeoutMs_),
        sendTimeoutMs_(other.sendTimeoutMs_),
        handle_(other.Release()) {}
  Socket &operator=(Socket &&other) noexcept;
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;

  // A new IPv4 stream socket; not Valid when the platform refuses one.
  static Socket CreateTcp();
  // Bound to the endpoint and listening; port 0 picks a free port.
  static Socket ListenTcp(Endpoint local, int backlog);

  bool Valid() const { return handle_ != kNoSocket && handle_ != 0; }
  SocketHandle Handle() const { return handle_; }
  SocketHandle Release();
  void Close();
  // Closes with a reset instead of an orderly end, as a peer does that
  // drops what it was sent but did not read.
  void CloseWithReset();

  bool SetReceiveBufferSize(int32_t bytes);
  bool SetSendBufferSize(int32_t bytes);
  // On: small segments go out at once instead of waiting until the peer
  // acknowledges what is in flight; switching it on also sends what is
  // being held back. Off: small sends are gathered into larger segments.
  bool SetNoDelay(bool on);
  // 0 means no time-out; a negative value is refused.
  bool SetReceiveTimeout(int32_t milliseconds);
  bool SetSendTimeout(int32_t milliseconds);
  bool SetNonBlocking(bool on);

  // On a non-blocking socket: starts connecting and waits at most
  // timeoutMs for the connection to be established. False on refusal,
  // time-out or any other failure (the error is stored).
  bool ConnectWithin(Endpoint remote, int32_t timeoutMs);

  // One send call; never raises SIGPIPE.
  IoResult Send(const char *data, std::size_t size);
  // The one send loop: all of data, in calls of at most maxPiece bytes.
  // False at the first call that fails, times out or moves nothing.
  bool SendAll(std::string_view data, std::size_t maxPiece = SIZE_MAX);
  // One receive call of at most size bytes.
  IoResult Receive(char *data, std::size_t size);
  // A look at what has arrived, without waiting and without taking it:
  // TimedOut when nothing is there. Stores no error for an empty socket.
  IoResult PeekNow(char *data, std::size_t size);
  // One receive call that does not wait: TimedOut when nothing is there.
  // Stores no error for an empty socket.
  IoResult ReceiveNow(char *data, std::size_t size);
  // Whether the peer has closed or reset the connection, judged without
  // waiting and without taking any byte that is still to be read.
  bool PeerClosed();
  // Waits until a receive would not block.
  Readiness WaitReadable(int32_t timeoutMs);
  bool ShutdownSend();
  // Ends a connection that the peer closed or reset, or that is given up
  // on: the sending side's orderly end, then the close, with the thread's
  // last error kept (the shutdown of a reset connection would overwrite
  // the reset with ENOTCONN, and the host is to learn of the reset).
  void CloseAfterPeer();

  bool PeerName(Endpoint &out);
  bool LocalName(Endpoint &out);

  // Waits at most timeoutMs for a pending connection and accepts it; not
  // Valid when none came or the accept failed.
  Socket Accept(int32_t timeoutMs);

  // The deadline of the calls of the link that owns the socket (null for
  // none; it must outlive the socket's use). While it bounds the call,
  // every send, receive and readiness wait also ends by it, as timed out
  // (ETIMEDOUT), and no wait is longer than its slices.
  void SetDeadline(const CallDeadline *deadline) { deadline_ = deadline; }

 private:
  bool Bounded() const { return deadline_ && deadline_->Limits(); }
  // A send (forWrite) or a receive while the deadline bounds it: it waits
  // in slices of the deadline for the socket to be ready, then moves what
  // it can at once.
  IoResult BoundedMove(bool forWrite, void *data, std::size_t size);
  // Waits until a send (forWrite) or a receive would not block, for at
  // most optionMs (0 or less: no limit of its own), never past the
  // deadline.
  Readiness WaitBounded(bool forWrite, int32_t optionMs);
  // The platform's parts of them: one wait for readiness, and one send
  // that takes what fits without waiting (TimedOut, storing no error, when
  // nothing does).
  Readiness WaitOnce(bool forWrite, int32_t timeoutMs);
  IoResult SendNow(const char *data, std::size_t size);
  bool SetTimeoutOption(bool send, int32_t milliseconds);

  const CallDeadline *deadline_ = nullptr;
  // The time-outs last set, for stacks where the library bounds each call
  // itself rather than trusting the socket option alone, and for the waits
  // a deadline cuts into slices.
  int32_t receiveTimeoutMs_ = 0;
  int32_t sendTimeoutMs_ = 0;
  SocketHandle handle_ = kNoSocket;
};

}  // namespace vantrel::platform
