#include "links/tcp_client.h"
#include "ui/device_search_model.h"

namespace vantrel {

namespace {

constexpr std::size_t kMaxAddressBytes = 63;

}  // namespace

std::string LinkAddressText(CClient *link) {
  auto *tcp = dynamic_cast<CTcpClient *>(link);
  if (!tcp) return {};
  return tcp->TargetName().substr(0, kMaxAddressBytes);
}

}  // namespace vantrel
