#include "protocol/code_page_text.h"

#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace vantrel {

namespace {

constexpr std::size_t kMaxUnits = 256;  // UTF-16 code units, terminator included
constexpr std::size_t kMaxBytes = 256;  // destination bytes, terminator included

int Convert(const char *src, char *dst, platform::CodePage from, platform::CodePage to) {
  // A missing destination is refused like a missing source: the host gets
  // a failure instead of a crash inside the library.
  if (!src || !dst) return 0;
  // The terminator travels through both steps, as it counts against both limits.
  std::string_view text(src, std::strlen(src) + 1);
  std::string units;
  if (!platform::ConvertCodePage(text, from, platform::CodePage::Utf16, units, kMaxUnits * 2)) {
    return 0;
  }
  std::string out;
  if (!platform::ConvertCodePage(units, platform::CodePage::Utf16, to, out, kMaxBytes)) return 0;
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace

int Gb2312ToUtf8(const char *src, char *dst) {
  return Convert(src, dst, platform::CodePage::Gbk, platform::CodePage::Utf8);
}

int Utf8ToGb2312(const char *src, char *dst) {
  return Convert(src, dst, platform::CodePage::Utf8, platform::CodePage::Gbk);
}

}  // namespace vantrel
