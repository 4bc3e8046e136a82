// Texts handed back into a host's buffer, in the one form all the name and
// search exports share.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vantrel {

// The host passes 0xFFFFFFFF when it does not know its buffer's size and
// wants the whole text.
inline constexpr unsigned int kWholeText = 0xFFFFFFFFu;

// Writes text, cut to maxChars bytes unless maxChars is kWholeText, and a
// terminating zero.
inline void CopyTextOut(std::string_view text, char *buffer, unsigned int maxChars) {
  std::size_t n = text.size();
  if (maxChars != kWholeText && maxChars < n) n = maxChars;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace vantrel
