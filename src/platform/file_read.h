// The checks every file the library reads whole goes through first: fonts,
// bitmaps, custom definitions, answer files, item and command files, the
// interface strings and the settings. A device such as /dev/zero or a pipe
// would otherwise be read until memory runs out, or wait for ever.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace vantrel::platform {

inline constexpr std::uintmax_t kMaxReadFileBytes = std::uintmax_t{64} << 20;

// A regular file (links followed) of at most maxBytes.
inline bool ReadableRegularFile(const std::string &path,
                                std::uintmax_t maxBytes = kMaxReadFileBytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  return !ec && size <= maxBytes;
}

}  // namespace vantrel::platform
