// The address and name cells of a link's row in the progress window, read
// before any worker starts: one information upload per open link, so a
// silent scale delays the window by its time-out.
#pragma once

#include "ui/progress_dialog.h"

namespace vantrel {

// Open link with readable information and peer address: the peer address
// and "InfText1-InfText2-InfNumber". Otherwise the target name (at most 63
// bytes) and no name; the model shows "unknown" for an empty address.
RowLabel LinkRowLabel(CClient *link);

// Every view gets valid UTF-8: a text that is UTF-8 already is kept, any
// other is read as GB18030, the code page scales keep Chinese names in.
// Bytes that are neither become "?".
std::string DisplayText(std::string_view bytes);

}  // namespace vantrel
