// A bare TCP client for the simulator tests: it sends exact bytes and reads
// exact bytes, with no protocol code of the library in between. Every read
// waits at most the given time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::test {

class RawClient {
 public:
  // receiveBuffer > 0 sets the socket's receive buffer before it connects,
  // for a host whose window is small.
  explicit RawClient(uint16_t port, int receiveBuffer = 0);
  ~RawClient();
  RawClient(const RawClient &) = delete;
  RawClient &operator=(const RawClient &) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // Reads until the bytes received end with marker (or time-out or end of
  // stream) and returns everything read since the last call.
  std::string ReadUntil(std::string_view marker, int timeoutMs = 5000);
  // The answer to an upload: everything up to and with "END\t<code>\t\r\n".
  std::string Upload(std::string_view code, std::string_view arg = "");
  // True when nothing at all arrives within ms (for stalls and omissions).
  bool Quiet(int ms);
  // True when the peer closes (or resets) the connection within ms; the
  // bytes that came before are dropped.
  bool WaitClosed(int ms = 5000);
  // Number of reads the last ReadUntil took.
  std::size_t Reads() const { return reads_; }

 private:
  // -1 on time-out, 0 at end of stream, else bytes appended to buffer_.
  long ReadSome(int timeoutMs);

  int fd_ = -1;
  std::string buffer_;
  std::size_t reads_ = 0;
};

}  // namespace vantrel::test
