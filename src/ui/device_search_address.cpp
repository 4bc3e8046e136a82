#include "links/tcp_client.h"
#include "ui/device_search_model.h"
#include "ui/link_row_label.h"

namespace vantrel {

namespace {

constexpr std::size_t kMaxAddressBytes = 63;

}  // namespace

std::string LinkAddressText(CClient *link) {
  auto *tcp = dynamic_cast<CTcpClient *>(link);
  if (!tcp) return {};
  // The views take UTF-8; an address text from a settings file may be any
  // bytes.
  return DisplayText(tcp->TargetName().substr(0, kMaxAddressBytes));
}

}  // namespace vantrel
