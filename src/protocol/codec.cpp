#include "protocol/codec.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantrel {

namespace {

// Most fields are a few bytes long, where a plain loop beats a library
// call; longer ones (texts) go to memchr after the first 16 bytes.
const char *FindByte(const char *p, const char *end, char c) {
  const char *quick = end - p > 16 ? p + 16 : end;
  for (; p != quick; ++p) {
    if (*p == c) return p;
  }
  if (p == end) return end;
  const void *hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit ? static_cast<const char *>(hit) : end;
}

}  // namespace

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// One flag bit (the top bit of the byte) for every byte of word that equals
// the byte repeated in pattern. Exact per byte: no carry crosses a byte.
uint64_t MatchingBytes(uint64_t word, uint64_t pattern) {
  uint64_t x = word ^ pattern;
  uint64_t y = (x & kLow7) + kLow7;
  return ~(y | x | kLow7);
}

}  // namespace

void SplitFields(std::string_view line, char sep, std::vector<std::string_view> &out) {
  out.clear();
  const char *base = line.data();
  const std::size_t size = line.size();
  std::size_t start = 0;
  std::size_t i = 0;
  // A PLU line is over sixty short fields: finding the separators eight
  // bytes at a time keeps the split from being the cost of a parse.
  if constexpr (std::endian::native == std::endian::little) {
    // Long fields (texts) are left to memchr once two words in a row held
    // no separator.
    const uint64_t pattern = kOnes * static_cast<unsigned char>(sep);
    int quietWords = 0;
    while (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, base + i, sizeof word);
      uint64_t hits = MatchingBytes(word, pattern);
      if (hits == 0 && ++quietWords == 2) {
        const void *next = std::memchr(base + i, sep, size - i);
        if (!next) {
          i = size;
          break;
        }
        std::size_t at = static_cast<std::size_t>(static_cast<const char *>(next) - base);
        out.emplace_back(base + start, at - start);
        start = at + 1;
        i = start;
        quietWords = 0;
        continue;
      }
      if (hits != 0) quietWords = 0;
      for (; hits != 0; hits &= hits - 1) {
        std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
        out.emplace_back(base + start, at - start);
        start = at + 1;
      }
      i += 8;
    }
  }
  for (; i < size; ++i) {
    if (base[i] != sep) continue;
    out.emplace_back(base + start, i - start);
    start = i + 1;
  }
  // The end of the line ends a field only when the field holds a byte.
  if (start < size) out.emplace_back(base + start, size - start);
}

std::vector<std::string_view> SplitFields(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  SplitFields(line, sep, out);
  return out;
}

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Parses [space][sign]digits into a magnitude with its sign; stops counting
// once the magnitude can no longer fit, which is all the callers need.
struct Parsed {
  bool ok = false;
  bool negative = false;
  uint64_t magnitude = 0;
  bool overflow = false;
};

Parsed ParseDigits(std::string_view field, uint64_t limit) {
  Parsed p;
  std::size_t i = 0;
  while (i < field.size() && IsSpace(field[i])) ++i;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    p.negative = field[i] == '-';
    ++i;
  }
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    p.ok = true;
    if (p.overflow) continue;
    p.magnitude = p.magnitude * 10 + static_cast<uint64_t>(field[i] - '0');
    if (p.magnitude > limit) p.overflow = true;
  }
  return p;
}

}  // namespace

namespace {

// The decimal reader over [c, end), leaving c where reading stopped: after
// the digits, or where the first non-digit was found. Overflow ends the
// reading at once, as no later byte could change the result.
int32_t ReadDecimalAt(const char *&c, const char *end, int32_t def) {
  // White space is all at or below the blank, digits above it.
  while (c != end && static_cast<unsigned char>(*c) <= ' ' && IsSpace(*c)) ++c;
  bool negative = false;
  if (c != end && (*c == '+' || *c == '-')) negative = *c++ == '-';
  const char *digits = c;
  uint64_t magnitude = 0;
  for (; c != end; ++c) {
    auto digit = static_cast<unsigned char>(*c - '0');
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
    if (magnitude > (uint64_t{1} << 31)) return def;
  }
  if (c == digits) return def;
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return def;
  return static_cast<int32_t>(magnitude);
}

}  // namespace

int32_t ReadDecimal(std::string_view field, int32_t def) {
  const char *c = field.data();
  return ReadDecimalAt(c, c + field.size(), def);
}

bool ReadPort(std::string_view field, uint16_t &port) {
  Parsed p = ParseDigits(field, 65535);
  if (!p.ok || p.overflow) return false;
  auto value = static_cast<uint16_t>(p.magnitude);
  port = p.negative ? static_cast<uint16_t>(-value) : value;
  return true;
}

namespace {

template <typename T>
void AppendNumber(std::string &line, T value) {
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  // The pointer-and-length append; the iterator-range one takes a slow path.
  line.append(buf, static_cast<std::size_t>(result.ptr - buf));
}

}  // namespace

char *PutSigned(char *out, int32_t value) {
  return std::to_chars(out, out + kMaxDecimalLength, value).ptr;
}

void WriteSigned(std::string &line, int32_t value) { AppendNumber(line, value); }
void WriteUnsigned(std::string &line, uint32_t value) { AppendNumber(line, value); }
void WritePort(std::string &line, uint16_t value) { AppendNumber(line, value); }

namespace {

char *PutZeroReal(char *out) {
  std::memcpy(out, "0,0", 3);
  return out + 3;
}

// The decimal count is how often |x| can be multiplied by ten, rounding at
// every step, before it passes 999999.9 (at most seven times). Each step is
// monotone, so "k steps stay within" holds exactly for |x| up to some bound
// B[k]; finding those bounds once, at compile time and by the same rounded
// steps, turns a chain of seven dependent multiplications into seven
// independent comparisons with the very same outcome.
constexpr double kDecimalLimit = 999999.9;

constexpr double Stepped(double a, int steps) {
  for (int i = 0; i < steps; ++i) a *= 10.0;
  return a;
}

// The greatest non-negative double a with Stepped(a, steps) <= the limit:
// positive doubles order like their bit patterns.
constexpr double StepBound(int steps) {
  uint64_t low = 0;
  uint64_t high = std::bit_cast<uint64_t>(kDecimalLimit);
  while (low < high) {
    uint64_t mid = low + (high - low + 1) / 2;
    if (Stepped(std::bit_cast<double>(mid), steps) <= kDecimalLimit) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return std::bit_cast<double>(low);
}

constexpr double kStepBounds[7] = {StepBound(0), StepBound(1), StepBound(2), StepBound(3),
                                   StepBound(4), StepBound(5), StepBound(6)};

int32_t DecimalCount(double a) {
  int32_t count = 0;
  for (double bound : kStepBounds) count += a <= bound;
  return count;
}

}  // namespace

char *PutReal(char *out, double x) {
  // NaN fails every comparison, so it lands here too.
  if (!(x <= 9999999.0)) return PutZeroReal(out);
  // Whole numbers (most counts, and zero) keep no decimals whatever the
  // magnitude allows, so they skip the scaling.
  if (x > -2147483649.0) {
    auto whole = static_cast<int32_t>(x);
    if (static_cast<double>(whole) == x) {
      if (whole == 0) return PutZeroReal(out);
      out = PutSigned(out, whole);
      *out++ = ',';
      *out++ = '0';
      return out;
    }
  }
  // The decimal count only depends on the magnitude, so -x keeps the digits
  // of x.
  int32_t decimals = DecimalCount(std::fabs(x));
  // One multiplication by an exact power of ten and one rounding: the
  // mantissa is then the decimal a typed price stands for, where repeated
  // multiplication and truncation turned 19.99 into 19.98999.
  double scaled = x * kPow10[decimals];
  // Also catches -inf; the upper side is bounded by the first test.
  if (!(scaled > -2147483648.5)) return PutZeroReal(out);
  // Halves away from zero without a library call: below 2^52 the
  // truncation and the fraction left are both exact.
  auto whole = static_cast<int64_t>(scaled);
  double fraction = scaled - static_cast<double>(whole);
  if (fraction >= 0.5) ++whole;
  if (fraction <= -0.5) --whole;
  if (whole < std::numeric_limits<int32_t>::min()) return PutZeroReal(out);
  auto m = static_cast<int32_t>(whole);
  if (m == 0) return PutZeroReal(out);
  // Trailing zeros say nothing: 14.90 travels as 149,1.
  if (decimals >= 4 && m % 10000 == 0) {
    m /= 10000;
    decimals -= 4;
  }
  if (decimals >= 2 && m % 100 == 0) {
    m /= 100;
    decimals -= 2;
  }
  if (decimals >= 1 && m % 10 == 0) {
    m /= 10;
    decimals -= 1;
  }
  out = PutSigned(out, m);
  *out++ = ',';
  *out++ = static_cast<char>('0' + decimals);
  return out;
}

void WriteReal(std::string &line, double x) {
  char buf[kMaxRealLength];
  line.append(buf, static_cast<std::size_t>(PutReal(buf, x) - buf));
}

double ScaleDownSlow(int32_t m, int32_t decimals) {
  if (m == 0) return 0.0;
  // |M| < 2^31, so from 10^-340 on even the smallest subnormal is more than
  // twice the value: it rounds to a signed zero, whatever the digits.
  if (decimals > 340) return m < 0 ? -0.0 : 0.0;
  // The decimal conversion of "Me-D" is correctly rounded and independent
  // of the process locale.
  char text[kMaxDecimalLength + 6];
  char *p = PutSigned(text, m);
  *p++ = 'e';
  *p++ = '-';
  p = PutSigned(p, decimals);
  double value = 0.0;
  auto result = std::from_chars(text, p, value);
  // Only an underflow can be out of range here; from_chars then leaves the
  // value as it was.
  if (result.ec == std::errc::result_out_of_range) return m < 0 ? -0.0 : 0.0;
  return value;
}

double ReadReal(std::string_view field, double def) {
  if (field.empty()) return def;
  // The decimal reader stops at the first byte that is not part of a
  // number and a comma never is one, so reading the whole field gives what
  // reading only its part before the comma would, and likewise for the
  // part after it; what follows a second comma is never read.
  const char *c = field.data();
  const char *end = c + field.size();
  int32_t m = ReadDecimalAt(c, end, 0);
  const char *comma = FindByte(c, end, ',');
  if (comma == end) return static_cast<double>(m);
  const char *rest = comma + 1;
  int32_t decimals = ReadDecimalAt(rest, end, 0);
  return ScaleDown(m, decimals);
}

int32_t DecimalIntegerPart(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (std::trunc(x) == x) return static_cast<int32_t>(x);
  // Shortest form would keep the noise; "%.14e" drops it. The round trip
  // cannot leave the range: 15 digits of a value inside it stay inside.
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14);
  double decimal = x;
  std::from_chars(text, written.ptr, decimal);
  return static_cast<int32_t>(decimal);
}

char *PutEncodedText(char *out, std::string_view text) {
  const char *p = text.data();
  const char *end = p + text.size();
  while (p != end) {
    const void *cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
    const char *runEnd = cr ? static_cast<const char *>(cr) : end;
    std::memcpy(out, p, static_cast<std::size_t>(runEnd - p));
    out += runEnd - p;
    p = runEnd;
    if (p == end) break;
    if (p + 1 != end && p[1] == '\n') {
      *out++ = kVt;
      p += 2;
    } else {
      *out++ = *p++;
    }
  }
  return out;
}

void AppendEncodedText(std::string &line, std::string_view text) {
  std::size_t start = line.size();
  line.resize(start + text.size());
  char *end = PutEncodedText(line.data() + start, text);
  line.resize(static_cast<std::size_t>(end - line.data()));
}

std::string EncodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEncodedText(out, text);
  return out;
}

void DecodeText(char *dest, std::size_t width, std::string_view field) {
  if (width == 0) return;
  const std::size_t room = width - 1;
  std::size_t n = 0;
  std::size_t i = 0;
  // Copies the runs between VT bytes whole; each VT becomes CR LF, and the
  // cut may fall between the two.
  while (n < room && i < field.size()) {
    const void *vt = std::memchr(field.data() + i, kVt, field.size() - i);
    std::size_t runEnd =
        vt ? static_cast<std::size_t>(static_cast<const char *>(vt) - field.data()) : field.size();
    std::size_t run = std::min(runEnd - i, room - n);
    std::memcpy(dest + n, field.data() + i, run);
    n += run;
    i += run;
    if (n == room || i == field.size()) break;
    dest[n++] = '\r';
    if (n == room) break;
    dest[n++] = '\n';
    ++i;
  }
  dest[n] = '\0';
}

std::size_t FieldLength(const char *field, std::size_t width) {
  const void *zero = std::memchr(field, 0, width);
  return zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - field) : width;
}

std::string_view FirstField(std::string_view line) { return line.substr(0, line.find(kTab)); }

bool IsEndLine(std::string_view line) { return !line.empty() && FirstField(line) == "END"; }

}  // namespace vantrel
