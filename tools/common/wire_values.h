// Values as the scale's record line carries them, for the checks before a
// download and the compare after it. A real travels as "M,D" (M / 10^D):
// the library rounds to the decimals the magnitude leaves room for (at most
// seven, none above 999999.9) and drops trailing zeros, so 19.99 travels as
// 1999,2; above 9,999,999 it writes 0,0. A text travels with every CR LF as
// one VT, and a TAB, CR or LF left in it would break the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table_fields.h"

namespace vantrel::common {

inline constexpr double kMaxRealMagnitude = 9999999.0;

struct WireReal {
  bool carried = false;  // false: the writer would put 0,0 for it (or refuses it)
  int32_t mantissa = 0;
  int32_t decimals = 0;
  bool operator==(const WireReal &) const = default;
};

// What the library's writer puts on the line for x.
WireReal RealOnWire(double x);
// "19.99" for 1999,2: the decimal the line carries, for messages.
std::string WireRealText(const WireReal &real);

// Why a value cannot travel in its field, or empty when it can; the words
// follow "the value is" or "the text".
std::string RealRefusal(double x);
// For a text of a field through the text encoder (encoded true: CR LF
// travels as VT) or written as it is.
std::string TextRefusal(std::string_view bytes, bool encoded);

// The bytes a text field puts on the line: CR LF as VT, as the encoder does.
std::string TextOnWire(std::string_view bytes);

// About the bytes of the record's line (numbers at their longest), for the
// time a transfer may take.
std::size_t LineBytesOf(const TableFields &fields, const void *record);

}  // namespace vantrel::common
