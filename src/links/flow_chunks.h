// How the flow-controlled mode cuts a line into chunks. Pure functions, so
// the cuts are tested without a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr char kEscByte = '\x1b';
inline constexpr std::size_t kMaxChunk = 1000;

// Every ESC byte is doubled so the scale can tell data from our requests.
std::string DoubleEsc(std::string_view line);

// Length of the next chunk of escaped bytes starting at position, within the
// allowance (-1: none) and the chunk limit. A cut never falls between the two
// bytes of a doubled ESC, since a request that followed the first of them
// would read as data; such a pair waits for the next chunk. 0 when the
// allowance is too small for even the next whole unit.
std::size_t NextChunk(std::string_view escaped, std::size_t position, int32_t txAllowed);

}  // namespace vantrel
