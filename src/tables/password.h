// Numbered passwords of the scale ("PAS"); they are only ever sent.
#pragma once

#include <cstdint>

#include "protocol/client.h"
#include "vantrel/vantrel.h"

namespace vantrel {

// The scale keeps at most seven digits.
inline constexpr int32_t kMaxPassword = 9999999;

// False without sending anything for a password above the limit.
bool DownloadPassword(CClient &link, int32_t number, int32_t password);

}  // namespace vantrel
