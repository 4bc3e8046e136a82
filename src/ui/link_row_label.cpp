#include "ui/link_row_label.h"

#include "links/tcp_client.h"
#include "platform/code_page.h"
#include "protocol/codec.h"
#include "tables/info.h"
#include "resources/utf.h"

namespace vantrel {

namespace {

constexpr std::size_t kNameChars = 63;

// The address as a 64-byte name buffer would hold it: at most 63 bytes and
// nothing after an embedded zero.
std::string AddressCell(std::string_view address) {
  std::string_view cut = address.substr(0, kNameChars);
  return DisplayText(cut.substr(0, cut.find('\0')));
}

// GB18030 sequences are 1, 2 or 4 bytes long.
constexpr std::size_t kGbSequenceLengths[] = {1, 2, 4};

bool FromGb18030(std::string_view bytes, std::string &out) {
  return platform::ConvertCodePage(bytes, platform::CodePage::Gb18030, platform::CodePage::Utf8,
                                   out, bytes.size() * 4 + 4);
}

}  // namespace

std::string DisplayText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string whole;
  if (FromGb18030(bytes, whole)) return whole;
  // A name cut inside a character, or bytes of no code page at all: each
  // sequence that decodes is kept, each byte that does not is a plain "?",
  // as a box would tell the reader no more.
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::string piece;
    std::size_t used = 1;
    bool decoded = false;
    for (std::size_t length : kGbSequenceLengths) {
      if (i + length > bytes.size()) break;
      if (FromGb18030(bytes.substr(i, length), piece)) {
        used = length;
        decoded = true;
        break;
      }
    }
    out += decoded ? piece : std::string("?");
    i += used;
  }
  return out;
}

RowLabel LinkRowLabel(CClient *link) {
  if (!link) return {};
  // Only a TCP link has addresses; any other kind of link has no label.
  auto *tcp = dynamic_cast<CTcpClient *>(link);
  if (link->IsOpen()) {
    InfoRecord info{};
    if (UploadInfo(*link, info) && tcp && !tcp->PeerName().empty()) {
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
