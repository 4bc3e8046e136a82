// The bytes of an input file, bounded, and their text as UTF-8. Input files
// follow the library's rule for the files it reads: a regular file of at
// most 64 MiB, so a device, a pipe or a runaway export is refused before
// it can fill the memory.
#pragma once

#include <cstddef>
#include <string>

namespace vantrel::common {

inline constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;

// The whole file. An InputError for a file that is not regular, is larger
// than the bound (also one that grows while it is read), or cannot be read.
std::string ReadInputFile(const std::string &path, std::size_t maxBytes = kMaxInputBytes);

// The file's text in UTF-8, from the encoding it was saved in (UTF-8 by
// default), without a leading byte-order mark. An InputError naming the
// line of the first byte that is not valid in that encoding; for UTF-8 it
// suggests the encoding spreadsheets in Chinese save in.
std::string TextAsUtf8(std::string bytes, const std::string &encoding, const std::string &path);

}  // namespace vantrel::common
