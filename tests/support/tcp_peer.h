// A scale stand-in for tests that care about exact packet boundaries: it
// listens on 127.0.0.1 with a free port, accepts one connection and runs a
// script on it in its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/socket.h"

namespace vantrel::test {

class PeerConnection {
 public:
  explicit PeerConnection(platform::Socket s);

  // Reads exactly n bytes; fewer when the link closes or 3 s pass.
  std::string Read(std::size_t n);
  // Reads up to and including the next CR LF (bounded as Read).
  std::string ReadLine();
  // Reads until the other side closes; bounded as Read.
  std::string ReadToEnd();
  // Plays the scale's part of the clock read (clock_read.h) that confirms
  // a download: reads the request, answers, reads the acknowledgement.
  // Returns what it read.
  std::string AnswerClockRead();
  // True when the other side closed within the wait.
  bool SawClose();
  void Write(const std::string &bytes);
  void Close() { socket_.Close(); }
  platform::Socket &Socket() { return socket_; }

 private:
  platform::Socket socket_;
};

class TcpPeer {
 public:
  using Script = std::function<void(PeerConnection &)>;
  explicit TcpPeer(Script script);
  ~TcpPeer();  // joins the script thread
  TcpPeer(const TcpPeer &) = delete;
  TcpPeer &operator=(const TcpPeer &) = delete;

  uint16_t Port() const { return port_; }
  // "127.0.0.1:port", as a link is given it.
  std::string Address() const;
  // Waits for the script to finish.
  void Join();

 private:
  platform::Socket listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// A loopback port on which nothing listens (bound for a moment, then freed).
uint16_t ClosedLoopbackPort();

}  // namespace vantrel::test
