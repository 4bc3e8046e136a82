/*
 * Works out what a record's values become on the scale's line and which of them cannot go there.
 * RealOnWire repeats the rounding to a mantissa and a count of decimals; WireRealText turns that
 * pair back into a decimal for messages, and RealRefusal words the reason for a number without
 * such a form. TextRefusal and TextOnWire share one rule, CR LF as a single VT, so the pair
 * handling in both has to stay alike.
 */
#include "wire_values.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel::common {

namespace {

constexpr double kDecimalLimit = 999999.9;
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};

// The decimals the library keeps: one more for every multiplication by ten
// that stays within the limit, in the same rounded steps it takes.
int32_t DecimalCount(double a) {
  int32_t count = 0;
  // 19.99 steps through 199.9, 1999, 19990 and 199900 and stops at 1999000, so count is 5. The cap
  // of 7 is also the last index of kPow10.
  for (double stepped = a; count < 7 && stepped <= kDecimalLimit; stepped *= 10.0) ++count;
  return count;
}

}  // namespace

WireReal RealOnWire(double x) {
  // NaN fails every comparison, so it lands here too.
  if (!(x <= kMaxRealMagnitude)) return {};
  if (x > -2147483649.0) {
    // The bound above keeps this cast defined: the truncated value has to fit an int32_t.
    const auto whole = static_cast<int32_t>(x);
    if (static_cast<double>(whole) == x) return {true, whole, 0};
  }
  int32_t decimals = DecimalCount(std::fabs(x));
  const double scaled = x * kPow10[decimals];
  if (!(scaled > -2147483648.5)) return {};
  auto whole = static_cast<int64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  if (whole < std::numeric_limits<int32_t>::min()) return {};
  auto m = static_cast<int32_t>(whole);
  // What rounds away, such as 0.00000004, still counts as carried, as 0,0.
  if (m == 0) return {true, 0, 0};
  // 19.99 is 1999000 with 5 decimals by now; three zeros go and 1999,2 is left.
  while (decimals > 0 && m % 10 == 0) {
    m /= 10;
    --decimals;
  }
  return {true, m, decimals};
}

std::string WireRealText(const WireReal &real) {
  if (!real.carried) return "(not carried)";
  // Widened so that the lowest int32_t can be negated.
  const int64_t m = real.mantissa;
  const std::string digits = std::to_string(m < 0 ? -m : m);
  const auto d = static_cast<std::size_t>(real.decimals);
  const std::string sign = m < 0 ? "-" : "";
  if (d == 0) return sign + digits;
  // Built from parts: GCC 12 warns wrongly about inserting into a string.
  const std::string padded =
      digits.size() <= d ? std::string(d + 1 - digits.size(), '0') + digits : digits;
  // 5,2 was padded to 005 and so reads 0.05.
  return sign + padded.substr(0, padded.size() - d) + "." + padded.substr(padded.size() - d);
}

std::string RealRefusal(double x) {
  if (std::isnan(x)) return "not a number (NaN), which cannot travel";
  if (std::isinf(x)) return "infinite, which cannot travel";
  if (std::fabs(x) > kMaxRealMagnitude) {
    return "out of range: the scale takes at most 9999999 and at least -9999999 here";
  }
  if (!RealOnWire(x).carried) return "out of range for the scale's line";
  return {};
}

std::string TextRefusal(std::string_view bytes, bool encoded) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\t') return "holds a TAB, which would split the record on the scale";
    if (c != '\r' && c != '\n') continue;
    // The encoder turns CR LF into one VT: that pair travels.
    if (encoded && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      continue;
    }
    return encoded ? "holds a line break other than CR LF, which would end the record early"
                   : "holds a line break, which would end the record early";
  }
  return {};
}

std::size_t LineBytesOf(const TableFields &fields, const void *record) {
  std::size_t bytes = 6;  // the code, its TAB and CR LF
  for (const Field &field : fields.Fields()) {
    if (field.IsText()) {
      const auto *text = static_cast<const char *>(record) + field.offset;
      // Stops at the field's width, so a text that fills it without a NUL is not overrun.
      bytes += strnlen(text, field.width) + 1;
    } else {
      // Eleven characters for -2147483648 and a separator; a real adds a comma and one digit.
      bytes += field.type == FieldType::Real ? 14 : 12;
    }
  }
  return bytes;
}

std::string TextOnWire(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += '\x0b';
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

}  // namespace vantrel::common
