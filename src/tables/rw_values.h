// Numbered settings ("RWS", the RW spec) and numbered texts ("RWT", the RW
// text) of the scale, one value per exchange.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

bool DownloadRWSpec(CClient &link, int32_t number, int32_t value);
// value is written only when a line for number arrives; the last one wins.
bool UploadRWSpec(CClient &link, int32_t number, int32_t &value);
// The text goes through the CR LF to VT encoding.
bool DownloadRWText(CClient &link, int32_t number, std::string_view text);
// text is a 256-byte buffer, written only when a line for number arrives.
bool UploadRWText(CClient &link, int32_t number, char *text);

inline constexpr std::size_t kRWTextSize = 256;

}  // namespace vantrel
