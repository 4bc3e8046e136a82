#include "platform/code_page.h"

#include <cstring>

#include "platform/win32/win32.h"

namespace vantrel::platform {

namespace win32 {

std::wstring FromAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, out.data(), units);
  return out;
}

std::string ToAnsiExactly(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                        nullptr, &lossy);
  if (bytes <= 0 || lossy) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, out.data(), bytes, nullptr,
                      &lossy);
  return lossy ? std::string() : out;
}

}  // namespace win32

namespace {

UINT WindowsCodePage(CodePage cp) {
  switch (cp) {
    case CodePage::Gbk:
      return 936;
    case CodePage::Gb18030:
      return 54936;
    default:
      return CP_UTF8;
  }
}

// Into UTF-16, refusing any byte sequence that is not valid in the source.
bool ToUnits(std::string_view input, CodePage from, std::wstring &units) {
  units.clear();
  if (input.empty()) return true;
  if (from == CodePage::Utf16) {
    if (input.size() % 2 != 0) return false;
    units.resize(input.size() / 2);
    std::memcpy(units.data(), input.data(), input.size());
    return true;
  }
  UINT cp = WindowsCodePage(from);
  const int size = static_cast<int>(input.size());
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, input.data(), size, nullptr, 0);
  // A system without code page 54936 (Wine, some trimmed installations)
  // still decodes the GBK part of GB18030, which is all most texts use.
  if (n <= 0 && cp == 54936 && GetLastError() == ERROR_INVALID_PARAMETER) {
    cp = 936;
    n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, input.data(), size, nullptr, 0);
  }
  if (n <= 0) return false;
  units.resize(static_cast<std::size_t>(n));
  return MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, input.data(), size, units.data(), n) == n;
}

// Out of UTF-16. A character that code page 936 lacks would come out as the
// default character; that is a text that does not convert, not a "?".
bool FromUnits(const std::wstring &units, CodePage to, std::string &output) {
  output.clear();
  if (units.empty()) return true;
  if (to == CodePage::Utf16) {
    output.assign(reinterpret_cast<const char *>(units.data()), units.size() * 2);
    return true;
  }
  UINT cp = WindowsCodePage(to);
  const int size = static_cast<int>(units.size());
  if (cp == 54936 && !IsValidCodePage(cp)) cp = 936;
  BOOL lossy = FALSE;
  // CP_UTF8 and 54936 take only WC_ERR_INVALID_CHARS and no default
  // character (54936 writes every character there is).
  const bool complete = cp == CP_UTF8 || cp == 54936;
  const DWORD flags = complete ? (cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0) : WC_NO_BEST_FIT_CHARS;
  BOOL *lossyOut = complete ? nullptr : &lossy;
  const int n = WideCharToMultiByte(cp, flags, units.data(), size, nullptr, 0, nullptr, lossyOut);
  if (n <= 0 || lossy) return false;
  output.resize(static_cast<std::size_t>(n));
  return WideCharToMultiByte(cp, flags, units.data(), size, output.data(), n, nullptr, lossyOut) ==
             n &&
         !lossy;
}

}  // namespace

bool ConvertCodePage(std::string_view input, CodePage from, CodePage to, std::string &output,
                     std::size_t maxBytes) {
  std::wstring units;
  if (!ToUnits(input, from, units)) return false;
  if (!FromUnits(units, to, output)) return false;
  return output.size() <= maxBytes;
}

}  // namespace vantrel::platform
