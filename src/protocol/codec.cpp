#include "protocol/codec.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "protocol/client.h"

namespace vantrel {

void SplitFields(std::string_view line, char sep, std::vector<std::string_view> &out) {
  out.clear();
  std::size_t start = 0;
  while (start < line.size()) {
    std::size_t end = line.find(sep, start);
    if (end == std::string_view::npos) {
      out.push_back(line.substr(start));
      return;
    }
    out.push_back(line.substr(start, end - start));
    start = end + 1;
  }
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

int32_t ReadDecimal(std::string_view field, int32_t def) {
  Parsed p = ParseDigits(field, uint64_t{1} << 31);
  if (!p.ok || p.overflow) return def;
  if (p.negative) return static_cast<int32_t>(-static_cast<int64_t>(p.magnitude));
  if (p.magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return def;
  return static_cast<int32_t>(p.magnitude);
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
  line.append(buf, result.ptr);
}

}  // namespace

void WriteSigned(std::string &line, int32_t value) { AppendNumber(line, value); }
void WriteUnsigned(std::string &line, uint32_t value) { AppendNumber(line, value); }
void WritePort(std::string &line, uint16_t value) { AppendNumber(line, value); }

void WriteReal(std::string &line, double x) {
  // NaN fails every comparison, so it lands here too.
  if (!(x <= 9999999.0)) {
    line.append("0,0");
    return;
  }
  int32_t decimals = 0;
  constexpr double kSmallestNormal = std::numeric_limits<double>::min();
  while (!(x > 999999.9) && x - std::floor(x) > kSmallestNormal && decimals < 7) {
    x *= 10.0;
    ++decimals;
  }
  double truncated = std::trunc(x);
  if (truncated < static_cast<double>(std::numeric_limits<int32_t>::min())) {
    line.append("0,0");
    return;
  }
  WriteSigned(line, static_cast<int32_t>(truncated));
  line.push_back(',');
  WriteSigned(line, decimals);
}

double ReadReal(std::string_view field, double def) {
  if (field.empty()) return def;
  std::size_t comma = field.find(',');
  if (comma == std::string_view::npos) return static_cast<double>(ReadDecimal(field, 0));
  double value = static_cast<double>(ReadDecimal(field.substr(0, comma), 0));
  std::string_view rest = field.substr(comma + 1);
  // Only the part up to a further comma counts as the decimal count.
  rest = rest.substr(0, rest.find(','));
  int32_t decimals = ReadDecimal(rest, 0);
  for (int32_t i = 0; i < decimals; ++i) value /= 10.0;
  return value;
}

void AppendEncodedText(std::string &line, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t cr = text.find("\r\n", i);
    if (cr == std::string_view::npos) {
      line.append(text.substr(i));
      return;
    }
    line.append(text.substr(i, cr - i));
    line.push_back(kVt);
    i = cr + 2;
  }
}

std::string EncodeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEncodedText(out, text);
  return out;
}

void DecodeText(char *dest, std::size_t width, std::string_view field) {
  if (width == 0) return;
  std::size_t room = width - 1;
  std::size_t n = 0;
  for (char c : field) {
    if (n == room) break;
    if (c == kVt) {
      dest[n++] = '\r';
      if (n == room) break;
      dest[n++] = '\n';
    } else {
      dest[n++] = c;
    }
  }
  dest[n] = '\0';
}

std::size_t FieldLength(const char *field, std::size_t width) {
  const void *zero = std::memchr(field, 0, width);
  return zero ? static_cast<std::size_t>(static_cast<const char *>(zero) - field) : width;
}

bool SendFixedLine(CClient &link, std::string_view line) {
  std::string full;
  full.reserve(line.size() + 2);
  full.append(line);
  full.append(kCrLf);
  return link.SendLine(full);
}

std::string_view FirstField(std::string_view line) {
  return line.substr(0, line.find(kTab));
}

bool IsEndLine(std::string_view line) { return !line.empty() && FirstField(line) == "END"; }

}  // namespace vantrel
