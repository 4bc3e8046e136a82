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

std::optional<std::string> Convert(std::string_view input, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(input.size() * 4 + 8, '\0');
  char *in = const_cast<char *>(input.data());
  std::size_t inLeft = input.size();
  char *at = out.data();
  std::size_t outLeft = out.size();
  bool ok = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &at, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

bool IsValidUtf8(std::string_view text) { return Convert(text, "UTF-8", "UTF-8").has_value(); }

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
  if (utf8_) return std::string(utf8);
  return Convert(utf8, "UTF-8", name_.c_str());
}

std::optional<std::string> TextEncoding::FromScale(std::string_view bytes) const {
  if (utf8_) return std::string(bytes);
  return Convert(bytes, name_.c_str(), "UTF-8");
}

}  // namespace vantrel::common
