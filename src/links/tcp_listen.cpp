#include "links/tcp_listen.h"

#include <limits>
#include <new>

#include "links/tcp_client.h"
#include "platform/socket.h"

namespace vantrel {

namespace {

platform::Socket &TheListeningSocket() {
  static platform::Socket socket;
  return socket;
}

// The platform cuts the backlog to the largest it allows.
constexpr int kLargestBacklog = std::numeric_limits<int>::max();

}  // namespace

int StartTcpListening(int32_t listenPort) {
  platform::Socket &listening = TheListeningSocket();
  // A second start would otherwise lose the first socket without closing it.
  listening.Close();
  // Cut to 16 bits, 65617 would quietly listen on 81.
  if (listenPort < 1 || listenPort > 65535) return 0;
  listening = platform::Socket::ListenTcp({0, static_cast<uint16_t>(listenPort)}, kLargestBacklog);
  return listening.Valid() ? 1 : 0;
}

CClient *AcceptTcpLink(int32_t timeoutMs, int32_t bufferSize) {
  platform::Socket &listening = TheListeningSocket();
  if (!listening.Valid()) return nullptr;
  platform::Socket accepted = listening.Accept(timeoutMs > 0 ? timeoutMs : 0);
  if (!accepted.Valid()) return nullptr;
  return new (std::nothrow) CTcpClient(std::move(accepted), timeoutMs, bufferSize);
}

int EndTcpListening() {
  platform::Socket &listening = TheListeningSocket();
  if (!listening.Valid()) return -1;
  listening.Close();
  return 0;
}

}  // namespace vantrel
