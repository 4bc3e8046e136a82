// The exchange a link is closed with, for KQ_Close and KQ_FreeDevice alike.
#pragma once

#include "exports/guard.h"
#include "tables/clock.h"

namespace vantrel {

// One reading of the scale's clock on an open link. Its outcome does not
// matter: the link is destroyed afterwards whatever it gave, so nothing it
// does may throw past the caller's delete.
inline void SayGoodbye(CClient &link) noexcept {
  GuardedVoid([&] {
    if (!link.IsOpen()) return;
    TimeRecord scratch{};
    GetTime(link, scratch);
  });
}

}  // namespace vantrel
