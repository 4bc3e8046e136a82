#include "ui/link_row_label.h"


#include "protocol/codec.h"
#include "ui/utf.h"

namespace vantrel {

namespace {
constexpr unsigned kNameChars = 63;  // and the terminator: a 64-byte buffer
}  // namespace

std::string DisplayText(std::string_view bytes) { return Utf16ToUtf8(Utf8ToUtf16(bytes)); }

RowLabel LinkRowLabel(CClient *link) {
  if (!link) return {};
  KQ_Link *handle = ToHandle(link);
  char buffer[kNameChars + 1] = {};
  if (link->IsOpen()) {
    InfoRecord info{};
    if (KQ_GetInfo(handle, &info) && KQ_GetPeerName(handle, buffer, kNameChars)) {
      std::string name = std::string(FieldText(info.InfText1, sizeof info.InfText1)) + "-" +
                         std::string(FieldText(info.InfText2, sizeof info.InfText2)) + "-" +
                         std::to_string(info.InfNumber);
      return {DisplayText(FieldText(buffer, sizeof buffer)), DisplayText(name)};
    }
  }
  buffer[0] = '\0';
  if (!KQ_GetTargetName(handle, buffer, kNameChars)) return {};
  return {DisplayText(FieldText(buffer, sizeof buffer)), {}};
}

}  // namespace vantrel
