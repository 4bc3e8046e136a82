// Field codec of the scale line protocol: splitting lines into fields and
// writing and reading the numbers and texts inside them.
//
// Every line the library writes is a sequence of fields, each followed by a
// TAB; CR LF is added only when the line is sent. All number forms are the
// classic C ones whatever the process locale is: ASCII digits, "-", no
// grouping. Nothing here touches a link.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

inline constexpr char kTab = '\t';
inline constexpr char kVt = '\x0b';
inline constexpr std::string_view kCrLf = "\r\n";

// Splits a line on sep. A separator ends a field even when the field is
// empty; the end of the line ends a field only when it holds a byte, so a
// trailing separator adds no empty last field and an empty line has none.
std::vector<std::string_view> SplitFields(std::string_view line, char sep);
// The same into a caller's vector (cleared first), so a parser that reuses
// one vector allocates nothing per line once it has grown.
void SplitFields(std::string_view line, char sep, std::vector<std::string_view> &out);

// Reads a signed 32-bit decimal: leading white space, an optional sign, the
// digits that follow; trailing bytes are ignored. No digit, or a value
// outside the 32-bit range, gives def.
int32_t ReadDecimal(std::string_view field, int32_t def);
// The same, inline for the usual field of one to nine plain digits, which
// cannot overflow; anything else goes to ReadDecimal. Record parsers call
// it once per integer field.
inline int32_t ReadDecimalInline(std::string_view field, int32_t def) {
  if (field.empty() || field.size() > 9) return ReadDecimal(field, def);
  uint32_t value = 0;
  for (char c : field) {
    auto digit = static_cast<unsigned char>(c - '0');
    if (digit > 9) return ReadDecimal(field, def);
    value = value * 10 + digit;
  }
  return static_cast<int32_t>(value);
}

// Reads an unsigned 16-bit decimal for the port of an address text. A minus
// sign wraps modulo 65536. Returns false when there is no digit or the value
// exceeds 65535.
bool ReadPort(std::string_view field, uint16_t &port);

// Append the decimal forms to a line being built (no TAB).
void WriteSigned(std::string &line, int32_t value);
void WriteUnsigned(std::string &line, uint32_t value);
void WritePort(std::string &line, uint16_t value);

// Appends a real as "M,D", standing for M / 10^D: M is the value times
// 10^D rounded to the nearest integer (halves away from zero), with D the
// most decimals the magnitude leaves room for (at most seven, none above
// 999999.9) and then trailing zeros dropped, so 19.99 travels as 1999,2 and
// 14.90 as 149,1. NaN, values above 9999999 and values whose M leaves the
// signed 32-bit range travel as "0,0"; so does anything that rounds to 0.
void WriteReal(std::string &line, double value);

// The same writers into a caller's buffer, for line builders that size a
// line once instead of growing it per field. Each returns the end of what
// it wrote; out must have room for the stated maximum.
inline constexpr std::size_t kMaxDecimalLength = 11;  // "-2147483648"
inline constexpr std::size_t kMaxRealLength = 13;     // "-2147483648,7"
char *PutSigned(char *out, int32_t value);
char *PutReal(char *out, double value);
// Writes at most text.size() bytes: encoding only ever shortens a text.
char *PutEncodedText(char *out, std::string_view text);

// Reads "M,D" (or a plain integer); an empty field gives def.
double ReadReal(std::string_view field, double def);

// Exact powers of ten as doubles: every one up to 10^22 is representable.
inline constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The general case of ScaleDown, for D above 22.
double ScaleDownSlow(int32_t m, int32_t decimals);

// The double nearest to M * 10^-D. M and 10^D are both exact doubles up to
// D = 22, and IEEE division rounds correctly, so one division is the whole
// job there; dividing by ten once per decimal instead would round D times
// and read 136,2 as 1.3599999999999999. D of 0 or less gives M.
inline double ScaleDown(int32_t m, int32_t decimals) {
  if (decimals <= 0) return static_cast<double>(m);
  if (decimals <= 22) return static_cast<double>(m) / kPow10[decimals];
  return ScaleDownSlow(m, decimals);
}

// ReadReal, inline for the usual field of one to nine plain digits, a
// comma and one digit; anything else goes to ReadReal.
inline double ReadRealInline(std::string_view field, double def) {
  std::size_t n = field.size();
  if (n < 3 || n > 11 || field[n - 2] != ',') return ReadReal(field, def);
  auto decimals = static_cast<unsigned char>(field[n - 1] - '0');
  if (decimals > 9) return ReadReal(field, def);
  uint32_t m = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    auto digit = static_cast<unsigned char>(field[i] - '0');
    if (digit > 9) return ReadReal(field, def);
    m = m * 10 + digit;
  }
  return ScaleDown(static_cast<int32_t>(m), decimals);
}

// The integer part of a number that came from a decimal text: truncated
// toward zero, but only after rounding to 15 significant digits, the most a
// double holds for every decimal. Arithmetic on a typed value leaves noise
// in the last bits (19.99 * 100 is 1998.9999999999998), and truncating the
// noise would turn a typed 1999 into 1998. Saturates to the 32-bit range;
// NaN gives 0.
int32_t DecimalIntegerPart(double x);

// Replaces every CR LF inside a text by VT so the text stays on one line.
std::string EncodeText(std::string_view text);
void AppendEncodedText(std::string &line, std::string_view text);

// Where the first byte below 0x0E at or after i is in [p, p + n), or n:
// the terminator, TAB, LF and CR are all below it, and a text holds few
// other bytes there. Sixteen bytes at a time, then eight.
inline std::size_t FirstLowByte(const char *p, std::size_t i, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 16 <= n; i += 16) {
      using Bytes = unsigned char __attribute__((vector_size(16)));
      Bytes bytes;
      std::memcpy(&bytes, p + i, sizeof bytes);
      const Bytes low = bytes < 0x0E;
      uint64_t halves[2];
      std::memcpy(halves, &low, sizeof halves);
      if (halves[0] != 0) return i + static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
      if (halves[1] != 0) return i + 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    }
    if (i + 8 <= n) {
      // The top bit of a byte is set for the first byte below 0x0E; the
      // flags after it may be wrong, the first is exact.
      constexpr uint64_t kOnes = 0x0101010101010101ull;
      uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      const uint64_t low = (word - kOnes * 0x0E) & ~word & (kOnes * 0x80);
      if (low != 0) return i + static_cast<std::size_t>(std::countr_zero(low)) / 8;
      i += 8;
    }
  }
  while (i < n && static_cast<unsigned char>(p[i]) >= 0x0E) ++i;
  return i;
}

// Whether a text reaches the other end as the one field it is: it ends at
// its first zero byte or at the end of the view, and up to there holds no
// TAB (it would split the field) and no CR or LF (they would end the line
// early). Through the text encoder (encoded) a CR LF pair becomes VT and
// travels; a lone CR or LF still does not. Inline: every text of every
// record is checked as it is staged.
inline bool TextTravels(std::string_view text, bool encoded) {
  const char *p = text.data();
  const std::size_t n = text.size();
  for (std::size_t i = 0;; ++i) {
    i = FirstLowByte(p, i, n);
    if (i == n || p[i] == '\0') return true;
    const char c = p[i];
    if (c == kTab || c == '\n') return false;
    if (c == '\r') {
      if (!encoded || i + 1 == n || p[i + 1] != '\n') return false;
      ++i;
    }
  }
}

// Whether the real writer carries x as the number it is: not NaN, not
// infinite, at most 9999999 in magnitude. Larger values would travel as
// "0,0", and the scale would store zero.
inline bool RealTravels(double x) { return x <= 9999999.0 && x >= -9999999.0; }

// Copies a received text field into a fixed record field of width bytes,
// expanding VT to CR LF first and cutting to width - 1 bytes plus a zero.
void DecodeText(char *dest, std::size_t width, std::string_view field);

// Length of a zero-terminated text inside a fixed field, never reading past
// the field even when the host left it unterminated.
std::size_t FieldLength(const char *field, std::size_t width);
inline std::string_view FieldText(const char *field, std::size_t width) {
  return {field, FieldLength(field, width)};
}

// Builds one protocol line: every value is followed by a TAB.
class LineBuilder {
 public:
  explicit LineBuilder(std::string_view code) { Field(code); }
  LineBuilder(std::string_view verb, std::string_view code) {
    Field(verb);
    Field(code);
  }

  LineBuilder &Field(std::string_view raw) {
    line_.append(raw);
    line_.push_back(kTab);
    return *this;
  }
  LineBuilder &Signed(int32_t v) {
    WriteSigned(line_, v);
    line_.push_back(kTab);
    return *this;
  }
  LineBuilder &Unsigned(uint32_t v) {
    WriteUnsigned(line_, v);
    line_.push_back(kTab);
    return *this;
  }
  LineBuilder &Real(double v) {
    WriteReal(line_, v);
    line_.push_back(kTab);
    return *this;
  }
  LineBuilder &Text(std::string_view text) {
    AppendEncodedText(line_, text);
    line_.push_back(kTab);
    return *this;
  }

  const std::string &Line() const { return line_; }
  std::string Take() { return std::move(line_); }

 private:
  std::string line_;
};

// First field of a received line, or an empty view for a line without one.
// Comparison with "END" and table codes is exact: same length, same bytes.
std::string_view FirstField(std::string_view line);
bool IsEndLine(std::string_view line);

}  // namespace vantrel
