// Numbers as texts for the template steps, in the classic C forms whatever
// the host's locale is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// The integer part of a number: truncated toward zero once arithmetic noise
// is rounded off (see DecimalIntegerPart), saturated to the 32-bit range, 0
// for NaN, so no template reaches an undefined conversion.
int32_t IntegerPart(double x);

// "%0<arg>f": arg is an optional width and an optional "." and precision
// (six decimals when absent), e.g. "0.2" gives 12.50, ".0" gives 13, "1"
// gives 3.000000. Only those characters count; anything after them is
// ignored, so a template can never act as a format of its own. Widths and
// precisions are bounded, which the text limits make invisible.
std::string FormatFixed(double x, std::string_view arg);
// "%f".
std::string FormatFixed(double x);

// "%0<n>d": at least n characters, zero-filled after the sign; a negative n
// fills with blanks behind instead, as printf takes it.
std::string FormatInteger(int32_t value, int32_t width);

}  // namespace vantrel
