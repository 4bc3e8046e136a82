// Code-page conversion (iconv on POSIX).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::platform {

enum class CodePage { Gbk, Utf8, Utf16 };  // Utf16 is little-endian code units

// Converts all of input. False when a byte sequence does not convert or the
// result would need more than maxBytes bytes; output is then unspecified.
bool ConvertCodePage(std::string_view input, CodePage from, CodePage to, std::string &output,
                     std::size_t maxBytes);

}  // namespace vantrel::platform
