#include "ui/link_row_label.h"

#include "links/tcp_client.h"
#include "protocol/codec.h"
#include "tables/info.h"
#include "ui/utf.h"

namespace vantrel {

namespace {

constexpr std::size_t kNameChars = 63;

// The address as a 64-byte name buffer would hold it: at most 63 bytes and
// nothing after an embedded zero.
std::string AddressCell(std::string_view address) {
  std::string_view cut = address.substr(0, kNameChars);
  return DisplayText(cut.substr(0, cut.find('\0')));
}

}  // namespace

std::string DisplayText(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

RowLabel LinkRowLabel(CClient *link) {
  if (!link) return {};
  // Only a TCP link has addresses; any other kind of link has no label.
  auto *tcp = dynamic_cast<CTcpClient *>(link);
  if (link->IsOpen()) {
    InfoRecord info{};
    if (GetInfo(*link, info) && tcp && !tcp->PeerName().empty()) {
      std::string name = std::string(FieldText(info.InfText1, sizeof info.InfText1)) + "-" +
                         std::string(FieldText(info.InfText2, sizeof info.InfText2)) + "-" +
                         std::to_string(info.InfNumber);
      return {AddressCell(tcp->PeerName()), DisplayText(name)};
    }
  }
  if (!tcp || tcp->TargetName().empty()) return {};
  return {AddressCell(tcp->TargetName()), {}};
}

}  // namespace vantrel
