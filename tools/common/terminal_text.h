// Texts from files and scales on their way to a terminal. They are data:
// a control character in them must show as what it is, never act on the
// screen (set the title, clear it, move the cursor).
#pragma once

#include <string>
#include <string_view>

namespace vantrel::common {

// TAB, CR and LF as \t, \r, \n; other C0 controls, DEL and the C1 controls
// (U+0080 to U+009F, which some terminals obey as well) as \xHH or \uHHHH;
// a backslash as it is. Everything else unchanged. With keepLines, LF and
// CR LF stay line breaks, for whole outputs whose lines are the tool's.
std::string EscapedForTerminal(std::string_view text, bool keepLines = false);

}  // namespace vantrel::common
