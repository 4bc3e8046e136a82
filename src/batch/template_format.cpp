#include "batch/template_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "protocol/codec.h"

namespace vantrel {

namespace {

// Far beyond any text a step keeps, small enough to format on the stack of
// no one's worries.
constexpr int kMaxWidth = 4096;
constexpr int kMaxPrecision = 1024;

// Digits past the bound are consumed but no longer added, so value stays below bound * 10 and
// cannot overflow: "99999" with bound 4096 stops growing at 9999 and returns 4096.
int ReadSmall(std::string_view text, std::size_t &i, int bound) {
  int value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (value < bound) value = value * 10 + (text[i] - '0');
    ++i;
  }
  return value < bound ? value : bound;
}

std::string Fixed(double x, int precision) {
  std::vector<char> buf(static_cast<std::size_t>(precision) + 400);
  auto result =
      std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return {};
  return std::string(buf.data(), result.ptr);
}

}  // namespace

int32_t IntegerPart(double x) { return DecimalIntegerPart(x); }

std::string FormatFixed(double x) { return Fixed(x, 6); }

std::string FormatFixed(double x, std::string_view arg) {
  std::size_t i = 0;
  int width = ReadSmall(arg, i, kMaxWidth);
  int precision = 6;
  if (i < arg.size() && arg[i] == '.') {
    ++i;
    precision = ReadSmall(arg, i, kMaxPrecision);
  }
  std::string text = Fixed(x, precision);
  if (text.size() >= static_cast<std::size_t>(width)) return text;
  std::size_t fill = static_cast<std::size_t>(width) - text.size();
  if (!std::isfinite(x)) return std::string(fill, ' ') + text;
  // Zeros go in behind the sign: -1.5 with "8.2" is first "-1.50", lacks three characters and
  // becomes "-0001.50".
  std::size_t at = text.starts_with('-') ? 1 : 0;
  text.insert(at, fill, '0');
  return text;
}

std::string FormatInteger(int32_t value, int32_t width) {
  if (width > kMaxWidth) width = kMaxWidth;
  if (width < -kMaxWidth) width = -kMaxWidth;
  char buf[kMaxWidth + 16];
  int n = std::snprintf(buf, sizeof buf, "%0*d", static_cast<int>(width), static_cast<int>(value));
  if (n < 0) return {};
  return std::string(
      buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

}  // namespace vantrel
