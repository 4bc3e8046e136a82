/*
 * Converts texts between code pages through iconv and checks UTF-8 with a decoder of its own.
 * TextEncoding tests its name once, when it is built, and afterwards either copies a text or calls
 * Convert. Convert opens and closes its own descriptor on each call, so no conversion state
 * carries over from one text to the next.
 */
#include "text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "errors.h"

namespace vantrel::common {

namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

std::optional<std::string> Convert(std::string_view input, const char *from, const char *to,
                                   std::size_t *stoppedAt) {
  iconv_t cd = iconv_open(to, from);
  // An unknown pair of encodings also gives nullopt, and *stoppedAt is then left as it was.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Room for what a code page usually grows to; grown only when a text
  // needs more, so a large file does not take four times its size at once.
  std::string out(input.size() + input.size() / 2 + 16, '\0');
  char *in = const_cast<char *>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;
  bool ok = true;
  // Runs in two phases: first the input, then a call without input that writes the closing shift
  // sequence a stateful encoding may need. Either phase can run out of room and go round again.
  for (bool flushing = false;;) {
    // Worked out anew on each pass, since the resize below can move the buffer.
    char *at = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t rc = flushing ? iconv(cd, nullptr, nullptr, &at, &outLeft)
                                    : iconv(cd, &in, &inLeft, &at, &outLeft);
    used = out.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    // E2BIG only means the output is full. iconv has already moved in and inLeft past what it
    // converted, so after the resize the loop goes on from there; any other error ends it.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    out.resize(out.size() * 2);
  }
  iconv_close(cd);
  if (!ok) {
    if (stoppedAt) *stoppedAt = input.size() - inLeft;
    return std::nullopt;
  }
  out.resize(used);
  return out;
}

std::size_t ValidUtf8Prefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    unsigned lowest = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin overlong forms, so
    // two-byte leads start at 0xC2.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      lowest = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      lowest = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      lowest = 0x10000;
    } else {
      return i;
    }
    if (i + len > text.size()) return i;
    // The shift leaves the lead byte's payload bits: for length 3 the mask is 0x0F. E4 B8 AD
    // starts as 4, becomes 0x138 and then 0x4E2D.
    unsigned code = b & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return i;
      code = (code << 6) | (c & 0x3Fu);
    }
    // Catches what the lead byte alone does not show: E0 80 80 decodes to 0, below the 0x800 that
    // needs three bytes, and F4 90 80 80 to 0x110000.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
    i += len;
  }
  return i;
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

TextEncoding::TextEncoding(std::string name) : name_(std::move(name)) {
  const std::string upper = Upper(name_);
  utf8_ = upper == "UTF-8" || upper == "UTF8";
  if (utf8_) return;
  iconv_t cd = iconv_open("UTF-8", name_.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw InputError("unknown encoding \"" + name_ +
                     "\"; use a name iconv knows, such as UTF-8, GBK or GB18030");
  }
  iconv_close(cd);
}

std::optional<std::string> TextEncoding::ToScale(std::string_view utf8) const {
  // Copied without a check, so nullopt comes only from the other encodings.
  if (utf8_) return std::string(utf8);
  return Convert(utf8, "UTF-8", name_.c_str());
}

std::optional<std::string> TextEncoding::FromScale(std::string_view bytes) const {
  if (utf8_) return std::string(bytes);
  return Convert(bytes, name_.c_str(), "UTF-8");
}

}  // namespace vantrel::common
