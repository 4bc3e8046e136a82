#include "tables/link_lifecycle.h"

#include <cstring>

#include "links/device_list.h"
#include "platform/clock.h"
#include "protocol/transfer.h"
#include "tables/info.h"

namespace vantrel {

namespace {
constexpr int32_t kSettleMs = 100;
constexpr int64_t kInfoReadWaits = 2;
}  // namespace

void ChooseSendMode(CTcpClient &link) {
  platform::SleepMs(kSettleMs);
  InfoRecord info;
  std::memset(&info, 0, sizeof info);
  // A flow-controlled scale may end its lines the escaped way from its
  // first answer on, before we know which mode it wants.
  link.AcceptEscapedEnds(true);
  // A scale that streams or trickles lines without end must not hold the
  // connect: the reading gets two waits of the link in all. A silent scale
  // ends it earlier, by one wait, and keeps its link; one still sending
  // when the time is up never ends its answer and is given up on, as the
  // upload limits would do later.
  platform::CallDeadline &deadline = link.exchange.deadline;
  deadline.Arm(0);
  deadline.Tighten(platform::MonotonicMs() + kInfoReadWaits * link.WaitBoundMs());
  bool read = UploadInfo(link, info);
  if (!read && deadline.Passed()) link.Abandon();
  deadline.Arm(0);
  link.AcceptEscapedEnds(false);
  if (read && SendModeOf(info.ConnectType) == SendMode::FlowControlled) {
    link.ConnectType = SendMode::FlowControlled;
  }
}

std::unique_ptr<CTcpClient> OpenTcpLink(const char *address, const TcpSettings &settings,
                                        ConnectCheck check) {
  if (!address) return nullptr;
  auto link =
      std::make_unique<CTcpClient>(platform::Socket(), settings.ioTimeoutMs, settings.bufferSize);
  if (!link->Connect(address, settings.connectTimeoutMs)) {
    if (check == ConnectCheck::Required) return nullptr;
    return link;
  }
  ChooseSendMode(*link);
  // The information read may itself have closed the link (a scale that
  // streamed it without end); a required connection is then no link.
  if (check == ConnectCheck::Required && !link->IsOpen()) return nullptr;
  return link;
}

bool SayGoodbye(CClient &link) noexcept {
  try {
    if (!link.IsOpen()) return true;
    // A scale that keeps streaming lines, or stays silent to flow-control
    // requests, must not hold the reading for longer than one wait of the
    // link; the wait for the scale's own close that follows keeps the
    // call's own bound.
    link.exchange.BeginCall();
    const platform::CallDeadline callsOwn = link.exchange.deadline;
    const bool read = ClockReadWithinOneWait(link);
    link.exchange.deadline = callsOwn;
    return read;
  } catch (...) {
    return false;
  }
}

bool CloseLink(CClient *link) noexcept {
  if (!link) return true;
  const bool said = SayGoodbye(*link);
  delete link;
  return said;
}

void CloseDeviceList() noexcept {
  try {
    TheDeviceList().Free([](CClient &link) { SayGoodbye(link); });
  } catch (...) {
  }
}

}  // namespace vantrel
