// The process-wide command-file text: what the last conversion produced,
// kept until the next one (or StringFormat_Clear) empties it, and what
// KQ_SetSF_Window hands to every scale. Only the exports name it; what they
// call takes it as an argument.
#pragma once

#include <string>

namespace vantrel {

std::string &TheCommandFileText();

}  // namespace vantrel
