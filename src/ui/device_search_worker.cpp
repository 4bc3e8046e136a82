#include "ui/device_search_worker.h"

#include <algorithm>

#include "links/discovery_reply.h"
#include "links/discovery_search.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "resources/interface_strings.h"

namespace vantrel {

namespace {

constexpr int32_t kCancelCheckMs = 100;

void PostStatus(const DeviceSearchPorts &ports, int slot) {
  ports.post({SearchEvent::Kind::Status, ports.deviceCount(), slot, nullptr});
}

// The error the connecting left is read before anything else can change
// it on this thread.
void AddLink(const DeviceSearchPorts &ports, CClient *link) {
  const int error = platform::LastSocketError();
  ports.post({SearchEvent::Kind::Device, ports.deviceCount(), 0, link, error});
  ports.addDevice(link);
}

// One datagram, or false when none came within waitMs, the socket failed or
// the search was cancelled. The wait is cut into slices so that a cancel
// is seen while the network stays quiet.
bool ReceiveOrCancel(platform::UdpSocket &socket, int32_t waitMs, const std::atomic<bool> &cancel,
                     platform::Datagram &out) {
  int64_t deadline = platform::MonotonicMs() + waitMs;
  for (;;) {
    if (cancel.load()) break;
    int64_t left = deadline - platform::MonotonicMs();
    if (left <= 0) break;
    auto slice = static_cast<int32_t>(std::min<int64_t>(left, kCancelCheckMs));
    platform::ReceiveStatus ready = socket.WaitReadable(slice);
    if (ready == platform::ReceiveStatus::Ok) return ReceiveDiscoveryDatagram(socket, out, slice);
    if (ready == platform::ReceiveStatus::Failed) break;
  }
  socket.Close();
  return false;
}

}  // namespace

// Example: "@a@@b" gives "a" and "b"; the empty piece between the two middle signs is skipped. A
// lone "@" gives no names.
std::vector<std::string> NamedScales(const std::string &listText) {
  std::vector<std::string> names;
  if (!listText.starts_with('@')) return names;
  std::size_t start = 1;
  while (start <= listText.size()) {
    std::size_t at = listText.find('@', start);
    if (at == std::string::npos) at = listText.size();
    if (at > start) names.push_back(listText.substr(start, at - start));
    start = at + 1;
  }
  return names;
}

void RunDeviceSearch(const DeviceSearchTask &task, const DeviceSearchPorts &ports,
                     const std::atomic<bool> &cancel) {
  for (const std::string &address : NamedScales(task.listText)) {
    if (cancel.load()) break;
    PostStatus(ports, kStrConnecting);
    platform::SetLastSocketError(0);
    AddLink(ports, ports.connect(address, false));
  }
  if (task.searchTimeMs != 0 && !cancel.load()) {
    int32_t wait = std::clamp(task.searchTimeMs, kMinSearchTimeMs, kMaxSearchTimeMs);
    ports.search(
        wait, cancel, [&] { PostStatus(ports, kStrSearching); },
        [&](const std::string &address) {
          // Once cancelled, nothing more joins the device list.
          if (cancel.load()) return;
          platform::SetLastSocketError(0);
          AddLink(ports, ports.connect(address, true));
          PostStatus(ports, kStrSearching);
        });
  }
  PostStatus(ports, kStrSearchFinished);
  ports.post({SearchEvent::Kind::Done, 0, 0, nullptr});
}

void SearchScalesUdp(int32_t waitMs, const std::atomic<bool> &cancel,
                     const std::function<void()> &queriesSent,
                     const std::function<void(const std::string &)> &onScale) {
  platform::UdpSocket socket = OpenDiscoverySocket(kSearchLocalPort, waitMs);
  if (!SendDiscoveryQueries(socket, kScaleDiscoveryPort)) return;
  queriesSent();
  CollectDiscoveryReplies(
      kScaleDiscoveryPort, waitMs,
      [&](platform::Datagram &d, int32_t wait) { return ReceiveOrCancel(socket, wait, cancel, d); },
      [&](const std::string &entry) {
        if (!cancel.load()) onScale(entry);
      });
}

}  // namespace vantrel
