/*
 * Makes one pass over the bytes of a UTF-8 text, copying what is printable and spelling out
 * control characters.
 */
#include "terminal_text.h"

namespace vantrel::common {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string &out, unsigned value, int digits) {
  // Works from the highest digit down: 0x1B with two digits gives "1" at shift 4, then "b" at
  // shift 0.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

}  // namespace

std::string EscapedForTerminal(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A CR stays only as part of CR LF; alone it would send the cursor back to overwrite the line.
    if (keepLines && (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))) {
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      AppendHex(out, c, 2);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += "\\u00";
      AppendHex(out, static_cast<unsigned char>(text[++i]), 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vantrel::common
