// Texts between the UTF-8 files people edit and the bytes a scale keeps.
// UTF-8 passes unchanged; any other code page goes through iconv, and a
// text that does not convert is reported, never replaced by "?".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::common {

class TextEncoding {
 public:
  // An InputError for a name iconv does not know.
  explicit TextEncoding(std::string name);
  const std::string &Name() const { return name_; }
  bool IsUtf8() const { return utf8_; }

  // nullopt when the text cannot be converted.
  std::optional<std::string> ToScale(std::string_view utf8) const;
  std::optional<std::string> FromScale(std::string_view bytes) const;

 private:
  std::string name_;
  bool utf8_ = true;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);
// Length of the valid UTF-8 at the start of text.
std::size_t ValidUtf8Prefix(std::string_view text);

// Bytes converted from one code page to another by iconv; nullopt when any
// sequence does not convert, with the offset of the first byte that did not
// in *stoppedAt when it is given.
std::optional<std::string> Convert(std::string_view input, const char *from, const char *to,
                                   std::size_t *stoppedAt = nullptr);

}  // namespace vantrel::common
