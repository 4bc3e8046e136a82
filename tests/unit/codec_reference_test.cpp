// The codec's fast paths (word-at-a-time splitting, integer shortcuts in the
// real reader, pointer writers) against plain transcriptions of the line
// format's rules, over many generated inputs. Any difference is a change of
// behaviour on the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "protocol/codec.h"

namespace {

using namespace vantrel;

// Each separator closes a field, empty or not, while the bytes after the last separator count only
// if there are some. So "a:b::" gives "a", "b" and "", with no further empty field at the end, and
// an empty line gives no fields.
std::vector<std::string> RefSplit(const std::string &line, char sep) {
  std::vector<std::string> out;
  std::string field;
  bool any = false;
  for (char c : line) {
    if (c == sep) {
      out.push_back(field);
      field.clear();
      any = false;
    } else {
      field.push_back(c);
      any = true;
    }
  }
  if (any) out.push_back(field);
  return out;
}

// Skips white space, takes one sign at most, then reads digits up to the first other byte. The
// default comes back when no digit was read or the value leaves the int32 range. strchr also finds
// the terminator of its own string, hence the separate test that keeps a zero byte from passing as
// white space.
int32_t RefReadDecimal(const std::string &f, int32_t def) {
  std::size_t i = 0;
  while (i < f.size() && std::strchr(" \t\r\n\v\f", f[i]) && f[i] != '\0') ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  bool digit = false;
  int64_t value = 0;
  bool overflow = false;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) {
    digit = true;
    // Once the value passes 2147483648 it is no longer multiplied, so a long run of digits can't
    // overflow the int64.
    if (!overflow) value = value * 10 + (f[i] - '0');
    if (value > 2147483648LL) overflow = true;
  }
  if (!digit || overflow) return def;
  value = negative ? -value : value;
  // 2147483648 gets through the digit loop because it is valid with a minus sign; without one it
  // is out of range.
  if (value > 2147483647LL) return def;
  return static_cast<int32_t>(value);
}

// The nearest double to M * 10^-D straight from the C library's decimal
// conversion, whatever D is.
double RefReadReal(const std::string &f, double def) {
  std::vector<std::string> parts = RefSplit(f, ',');
  if (parts.empty()) return def;
  // A lone field without a number gives 0, not def, which is kept for an empty input.
  if (parts.size() == 1) return RefReadDecimal(parts[0], 0);
  int32_t m = RefReadDecimal(parts[0], 0);
  int32_t d = RefReadDecimal(parts[1], 0);
  if (d <= 0) return m;
  // M stays an integer and the count goes into the exponent, so the text is short even for a huge
  // count and has no decimal point that a locale could change.
  std::string text = std::to_string(m) + "e-" + std::to_string(d);
  return std::strtod(text.c_str(), nullptr);
}

std::string RefWriteReal(double x) {
  if (!(x <= 9999999.0)) return "0,0";
  double a = std::fabs(x);
  int d = 0;
  while (d < 7 && a <= 999999.9) {
    a = a * 10.0;
    ++d;
  }
  // The repeated products in a gather rounding errors, so they only choose d. The value itself is
  // multiplied once, by a power of ten that a double holds exactly.
  double scale = 1.0;
  for (int i = 0; i < d; ++i) scale *= 10.0;
  double r = std::round(x * scale);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return "0,0";
  auto m = static_cast<int64_t>(r);
  if (m == 0) return "0,0";
  // Stops at d = 0, so zeros of the whole part stay: 100 ends as "100,0".
  while (d > 0 && m % 10 == 0) {
    m /= 10;
    --d;
  }
  return std::to_string(m) + "," + std::to_string(d);
}

std::string RefEncode(const std::string &t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    bool crlf = t.compare(i, 2, "\r\n") == 0;
    out += crlf ? '\v' : t[i];
    i += crlf;
  }
  return out;
}

// Expands first and cuts afterwards, so a cut may leave the CR of a pair without its LF. One byte
// is kept for the terminator; width must be at least 1, or width - 1 wraps round.
std::string RefDecode(const std::string &f, std::size_t width) {
  std::string t;
  for (char c : f) {
    if (c == '\v') {
      t += "\r\n";
    } else {
      t += c;
    }
  }
  return t.substr(0, std::min(t.size(), width - 1));
}

// The seed is fixed and each test makes its own generator, so a failing input comes back on the
// next run with the same library.
class Generator {
 public:
  // A byte listed several times in the alphabet is drawn more often. The alphabet must not be
  // empty, as Below needs n to be at least 1.
  std::string Text(const char *alphabet, std::size_t maxLength) {
    std::size_t n = Below(maxLength + 1);
    std::size_t k = std::strlen(alphabet);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(alphabet[Below(k)]);
    return s;
  }
  std::size_t Below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  // Mixes ranges that reach different branches of the writer: case 2 crosses its upper and lower
  // limits, case 3 spreads over exponents from subnormal to huge, and the eighths can give exact
  // ties, as 12345.125 * 100 = 1234512.5, which rounds away from zero to 1234513.
  double Real() {
    switch (Below(5)) {
      case 0:
        return std::uniform_real_distribution<double>(-1e3, 1e3)(rng_);
      case 1:
        return static_cast<double>(static_cast<int64_t>(Below(2000000000)) - 1000000000) /
               std::pow(10.0, static_cast<double>(Below(9)));
      case 2:
        return std::uniform_real_distribution<double>(-1e10, 2e7)(rng_);
      case 3:
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng_),
                          static_cast<int>(Below(2100)) - 1075);
      default:
        return static_cast<double>(Below(100000)) / 8.0;
    }
  }

 private:
  std::mt19937_64 rng_{20261222};
};

TEST(CodecReference, SplitMatchesTheRuleForShortAndLongFields) {
  Generator g;
  std::vector<std::string_view> fields;
  for (int i = 0; i < 20000; ++i) {
    // Byte 0x08 is TAB with its lowest bit flipped: the classic word-at-a-time
    // zero test flags it falsely right after a TAB.
    const char *alphabet = i % 2 ? "\t\tab1\x08" : "\taaaaaaaaaaaaaaaaaaaaaaaaaaaaa\x08";
    std::string line = g.Text(alphabet, i % 3 ? 40 : 400);
    // The vector is reused from round to round, so fields left over from an earlier line would
    // fail the comparison too.
    SplitFields(line, kTab, fields);
    std::vector<std::string> got(fields.begin(), fields.end());
    ASSERT_EQ(got, RefSplit(line, kTab)) << "line " << i;
  }
  SplitFields("a:b::", ':', fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "b", ""}));
}

TEST(CodecReference, DecimalAndRealReadersMatchTheRule) {
  Generator g;
  const char *alphabet = "0123456789999,,-+ \tx";
  for (int i = 0; i < 50000; ++i) {
    std::string f = g.Text(alphabet, 16);
    ASSERT_EQ(ReadDecimal(f, -77), RefReadDecimal(f, -77)) << '"' << f << '"';
    ASSERT_EQ(ReadDecimalInline(f, -77), RefReadDecimal(f, -77)) << '"' << f << '"';
    double want = RefReadReal(f, -5.5);
    double got = ReadReal(f, -5.5), inlined = ReadRealInline(f, -5.5);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << '"' << f << '"';
    ASSERT_EQ(std::memcmp(&inlined, &want, sizeof got), 0) << '"' << f << '"';
  }
  for (const char *f : {"2147483647",
                        "2147483648",
                        "-2147483648",
                        "-2147483649",
                        "00000000000000000012",
                        "99999999999",
                        "1,2000000000",
                        "-0,5",
                        "999999999,9",
                        "1000000000,1",
                        "0,0",
                        "120,3",
                        "7,x",
                        ",5",
                        "5,",
                        "123,22",
                        "123,23",
                        "-7,330",
                        "2147483647,340",
                        "1,341",
                        "9,324",
                        "-2147483648,1"}) {
    EXPECT_EQ(ReadDecimal(f, 3), RefReadDecimal(f, 3)) << f;
    EXPECT_EQ(ReadDecimalInline(f, 3), RefReadDecimal(f, 3)) << f;
    double want = RefReadReal(f, 1.0);
    double got = ReadReal(f, 1.0), inlined = ReadRealInline(f, 1.0);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << f;
    EXPECT_EQ(std::memcmp(&inlined, &want, sizeof got), 0) << f;
  }
}

TEST(CodecReference, RealWriterMatchesTheRule) {
  Generator g;
  std::string line;
  for (int i = 0; i < 100000; ++i) {
    double x = g.Real();
    line.clear();
    WriteReal(line, x);
    ASSERT_EQ(line, RefWriteReal(x)) << x;
    // What the writer produces is what the readers see most.
    double want = RefReadReal(line, 0.0);
    double got = ReadReal(line, 0.0), inlined = ReadRealInline(line, 0.0);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << line;
    ASSERT_EQ(std::memcmp(&inlined, &want, sizeof got), 0) << line;
  }
  // Values at the edges of the rule: 999999.9 still gets a decimal ("9999999,1") while 999999.95
  // gets none ("1000000,0"), and -2147483648.5 rounds away from zero, out of the int32 range, to
  // "0,0".
  const double specials[] = {0.0,
                             -0.0,
                             19.99,
                             1.36,
                             4.35,
                             0.1 + 0.2,
                             999999.9,
                             999999.95,
                             -0.5,
                             12.34,
                             0.05,
                             -1.25,
                             9999999.0,
                             1e7,
                             1234567.5,
                             -2147483648.0,
                             -2147483648.5,
                             -2147483649.0,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             -std::numeric_limits<double>::infinity()};
  for (double x : specials) {
    line.clear();
    WriteReal(line, x);
    EXPECT_EQ(line, RefWriteReal(x)) << x;
  }
  // Around every magnitude where one decimal fewer is kept, ulp by ulp.
  for (double bound = 999999.9; bound > 1e-7; bound /= 10.0) {
    double x = bound;
    // Eight steps down, then sixteen values going up: eight below the bound, the bound itself and
    // seven above it.
    for (int i = 0; i < 8; ++i) x = std::nextafter(x, 0.0);
    for (int i = 0; i < 16; ++i, x = std::nextafter(x, 1e300)) {
      for (double v : {x, -x}) {
        line.clear();
        WriteReal(line, v);
        ASSERT_EQ(line, RefWriteReal(v)) << v;
      }
    }
  }
  line.clear();
  WriteReal(line, std::nan(""));
  EXPECT_EQ(line, "0,0");
}

TEST(CodecReference, TextEncoderAndDecoderMatchTheRule) {
  Generator g;
  for (int i = 0; i < 20000; ++i) {
    std::string t = g.Text("\r\n\vab", 40);
    ASSERT_EQ(EncodeText(t), RefEncode(t));
    for (std::size_t width : {1u, 2u, 5u, 25u, 256u}) {
      // The filler shows a missing terminator: the text read back would then be longer than width
      // - 1.
      std::string dest(width, '#');
      DecodeText(dest.data(), width, t);
      ASSERT_EQ(std::string(dest.c_str()), RefDecode(t, width)) << width;
    }
  }
}

}  // namespace
