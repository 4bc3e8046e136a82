/*
 * Converts text between code pages through iconv, with a Converter that holds the descriptor for
 * the length of one call.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace vantrel::platform {

namespace {

const char *IconvName(CodePage cp) {
  switch (cp) {
    case CodePage::Gbk:
      return "CP936";
    case CodePage::Gb18030:
      return "GB18030";
    case CodePage::Utf8:
      return "UTF-8";
    // Naming the byte order keeps iconv from writing a byte order mark.
    case CodePage::Utf16:
      return "UTF-16LE";
  }
  return "UTF-8";
}

class Converter {
 public:
  // iconv_open takes the target first, then the source.
  Converter(CodePage from, CodePage to) : cd_(iconv_open(IconvName(to), IconvName(from))) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

bool ConvertCodePage(std::string_view input, CodePage from, CodePage to, std::string &output,
                     std::size_t maxBytes) {
  Converter conv(from, to);
  if (!conv.Ok()) return false;
  output.assign(maxBytes, '\0');
  char *in = const_cast<char *>(input.data());
  std::size_t inLeft = input.size();
  char *out = output.data();
  std::size_t outLeft = maxBytes;
  // Invalid input, an input cut off inside a character and an output beyond maxBytes all end here.
  if (iconv(conv.Handle(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    return false;
  }
  // Flush any shift state; stateless encodings write nothing here.
  if (iconv(conv.Handle(), nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    return false;
  }
  // Trims the zero fill: with maxBytes 100 and outLeft 94, six bytes remain.
  output.resize(maxBytes - outLeft);
  return true;
}

}  // namespace vantrel::platform
