// How the library reads a file the host or its own folder gives it: fonts,
// bitmaps, custom definitions, answer files, item and command files, the
// interface strings and the settings, each whole and through these checks.
// A device such as /dev/zero or a pipe would otherwise be read until memory
// runs out, or wait for ever.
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

// Whether such a file opens for reading, without reading it yet.
bool OpensForReading(const std::string &path, std::uintmax_t maxBytes = kMaxReadFileBytes);

// The whole of such a file, as bytes. False, with bytes left empty, when
// it is none, cannot be opened or read (a folder opens on POSIX but fails
// its first read), or grows past maxBytes while it is read: the bound holds
// for what is read, not only for the size seen before.
bool ReadFileWhole(const std::string &path, std::string &bytes,
                   std::uintmax_t maxBytes = kMaxReadFileBytes);

}  // namespace vantrel::platform
