/*
 * Packs a byte string by replacing its longer runs of zeros with counts, and unpacks it against a
 * size the caller knows.
 */
#include "record_pack.h"

#include <cstdint>

namespace vantrel::fleet {
namespace {

// Seven bits to a byte, lowest first, the high bit meaning more follow: 300 becomes AC 02.
void PutCount(std::string &out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// Fails when the input ends within a count or a fifth byte still asks for more.
bool TakeCount(std::string_view &in, std::size_t &n) {
  n = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (in.empty()) return false;
    const auto byte = static_cast<unsigned char>(in.front());
    in.remove_prefix(1);
    n |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

}  // namespace

// Pairs of (literal count, literal bytes, zero count); runs of fewer than
// three zeros stay literal, where a count would cost as much.
std::string PackRecord(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t literalEnd = i;
    std::size_t zeros = 0;
    while (literalEnd < bytes.size()) {
      std::size_t run = 0;
      while (literalEnd + run < bytes.size() && bytes[literalEnd + run] == 0) ++run;
      if (run >= 3 || literalEnd + run == bytes.size()) {
        zeros = run;
        break;
      }
      // Steps over a short run and the byte after it. For 5 0 0 7 0 0 0 9 the literal ends at
      // index 4, giving 4, 5 0 0 7, 3 and then 1, 9, 0.
      literalEnd += run + 1;
    }
    PutCount(out, literalEnd - i);
    out.append(bytes.substr(i, literalEnd - i));
    PutCount(out, zeros);
    i = literalEnd + zeros;
  }
  return out;
}

std::optional<std::string> UnpackRecord(std::string_view packed, std::size_t size) {
  std::string out;
  out.reserve(size);
  while (!packed.empty()) {
    std::size_t literal = 0;
    std::size_t zeros = 0;
    // Both counts are checked before appending, so damaged input cannot grow the output past size.
    if (!TakeCount(packed, literal) || literal > packed.size() || out.size() + literal > size)
      return std::nullopt;
    out.append(packed.substr(0, literal));
    packed.remove_prefix(literal);
    if (!TakeCount(packed, zeros) || out.size() + zeros > size) return std::nullopt;
    out.append(zeros, '\0');
  }
  if (out.size() != size) return std::nullopt;
  return out;
}

}  // namespace vantrel::fleet
