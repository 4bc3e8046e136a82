// The process-wide command-file text: what the last conversion produced,
// kept until the next one (or StringFormat_Clear) empties it, and what the
// send worker of KQ_SetSF_Window hands to every scale.
#pragma once

#include <string>

namespace vantrel {

std::string &TheCommandFileText();

}  // namespace vantrel
