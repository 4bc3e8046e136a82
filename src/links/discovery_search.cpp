#include "links/discovery_search.h"

#include <algorithm>

#include "links/discovery_list.h"
#include "links/discovery_reply.h"
#include "platform/clock.h"

namespace vantrel {

namespace {

constexpr int32_t kDiscoveryBufferBytes = 512;
// UDP may lose a datagram, so the query is repeated. A scale that answers several times is still
// listed once, as the list drops duplicates.
constexpr int kQueryRepeats = 5;
constexpr std::string_view kBroadcastAddress = "255.255.255.255";

}  // namespace

int32_t EffectiveDiscoveryWaitMs(int32_t timeoutMs) {
  return timeoutMs > 0 ? timeoutMs : kDefaultDiscoveryWaitMs;
}

int64_t DiscoverySearchBoundMs(int32_t waitMs) {
  const int64_t wait = EffectiveDiscoveryWaitMs(waitMs);
  return std::max(wait, std::min(kDiscoveryWaitsPerSearch * wait, kMaxDiscoverySearchMs));
}

platform::UdpSocket OpenDiscoverySocket(uint16_t localPort, int32_t timeoutMs) {
  platform::UdpSocket socket = platform::UdpSocket::Create();
  int32_t wait = EffectiveDiscoveryWaitMs(timeoutMs);
  bool ready = socket.IsValid() && socket.SetReceiveTimeout(wait) && socket.SetSendTimeout(wait) &&
               socket.SetReceiveBuffer(kDiscoveryBufferBytes) &&
               socket.SetSendBuffer(kDiscoveryBufferBytes) && socket.SetBroadcast(true) &&
               socket.Bind(localPort);
  // Failure is reported through the closed socket itself; there is no separate result.
  if (!ready) socket.Close();
  return socket;
}

bool SendDiscoveryQuery(platform::UdpSocket &socket, uint16_t queryPort) {
  if (socket.SendTo(kBroadcastAddress, queryPort, kDiscoveryQuery)) return true;
  socket.Close();
  return false;
}

bool SendDiscoveryQueries(platform::UdpSocket &socket, uint16_t queryPort) {
  for (int i = 0; i < kQueryRepeats; ++i) {
    if (!SendDiscoveryQuery(socket, queryPort)) return false;
  }
  return true;
}

bool ReceiveDiscoveryDatagram(platform::UdpSocket &socket, platform::Datagram &out,
                              int32_t waitMs) {
  if (socket.WaitReadable(waitMs) == platform::ReceiveStatus::Ok &&
      socket.Receive(kDiscoveryReplyCapacity, out) == platform::ReceiveStatus::Ok) {
    return true;
  }
  socket.Close();
  return false;
}

void CollectDiscoveryReplies(uint16_t queryPort, int32_t waitMs, const DatagramSource &receive,
                             const EntrySink &onEntry, bool skipQueries) {
  const int32_t wait = EffectiveDiscoveryWaitMs(waitMs);
  const int64_t end = platform::MonotonicMs() + DiscoverySearchBoundMs(wait);
  auto next = [&](platform::Datagram &d) {
    const int64_t left = end - platform::MonotonicMs();
    return left > 0 && receive(d, static_cast<int32_t>(std::min<int64_t>(wait, left)));
  };
  platform::Datagram datagram;
  for (std::size_t n = 0; n < kMaxDiscoveryDatagrams && next(datagram); ++n) {
    if (skipQueries && datagram.bytes == kDiscoveryQuery) continue;
    auto entry = DiscoveryEntry(datagram.address, datagram.port, queryPort, datagram.bytes);
    if (entry) onEntry(*entry);
  }
}

int FindDevicesUdp(int32_t queryPort, int32_t localPort, int32_t timeoutMs) {
  auto query = static_cast<uint16_t>(queryPort);
  platform::UdpSocket socket = OpenDiscoverySocket(static_cast<uint16_t>(localPort), timeoutMs);
  if (!SendDiscoveryQueries(socket, query)) return 0;
  DiscoveryList &list = TheDiscoveryList();
  list.Clear();
  CollectDiscoveryReplies(
      query, timeoutMs,
      [&](platform::Datagram &d, int32_t wait) {
        return ReceiveDiscoveryDatagram(socket, d, wait);
      },
      [&](const std::string &entry) { list.Insert(entry); }, queryPort == localPort);
  socket.Close();
  return static_cast<int>(list.Rewind());
}

}  // namespace vantrel
