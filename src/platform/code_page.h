// Code-page conversion (iconv on POSIX).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::platform {

// Utf16 is little-endian code units; Gb18030 is the superset of Gbk that
// decodes every Chinese text a scale may hold.
enum class CodePage { Gbk, Gb18030, Utf8, Utf16 };

// Converts all of input. False when a byte sequence does not convert or the
// result would need more than maxBytes bytes; output is then unspecified.
bool ConvertCodePage(std::string_view input, CodePage from, CodePage to, std::string &output,
                     std::size_t maxBytes);

}  // namespace vantrel::platform
