// UTF-8 and UTF-16 conversion for the interface strings, which are kept as
// UTF-16 code units so that their 259-unit slots count as the windows do.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

bool IsValidUtf8(std::string_view text);
// Invalid UTF-8 becomes U+FFFD rather than being dropped.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace vantrel
