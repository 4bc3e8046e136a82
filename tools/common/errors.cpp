#include "errors.h"

#include "terminal_text.h"

namespace vantrel::common {

std::string Shown(std::string_view value) {
  constexpr std::size_t kMost = 60;
  if (value.size() <= kMost) return EscapedForTerminal(value);
  std::size_t cut = kMost;
  // Never inside a character.
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return EscapedForTerminal(value.substr(0, cut)) + "... (" + std::to_string(value.size()) +
         " bytes)";
}

}  // namespace vantrel::common
