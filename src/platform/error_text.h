// The operating system's own words for one of its error codes, for people
// to read: errno values here, Winsock and system codes on Windows.
#pragma once

#include <string>

namespace vantrel::platform {

// UTF-8 where the system says it so, one line, no final full stop or line
// end; empty when the system has no text for the code.
std::string ErrorText(int code);

}  // namespace vantrel::platform
