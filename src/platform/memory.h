// Memory for large record lists.
#pragma once

#include <cstddef>

namespace vantrel::platform {

// Asks the system to provide the pages of [data, data + bytes) now, in one
// call, rather than one fault at a time as they are first written. Large
// uploads fill hundreds of megabytes of fresh memory, and taking those
// faults one by one cost more than the parse itself. Only whole pages inside
// the range are touched; where the system has no such request, or refuses
// it, nothing happens and the pages fault in as usual.
void PrefaultForWrite(void *data, std::size_t bytes);

// The unit of AllocateLargeBlock: the size of a large page where the system
// has them, so that a block can be backed by one.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;

// A block of bytes (rounded up to whole kLargeBlockBytes) of zeroed,
// writable memory straight from the system, aligned to kLargeBlockBytes
// where the system allows, with its pages provided at once and, where the
// system offers them, as large pages: each fresh page of a big upload costs
// the kernel a fault, a zeroing and its bookkeeping, and one large page
// does that once for 512 small ones. Null when the system refuses (or bytes
// is 0 or too large to round); the caller then has to make do with ordinary
// memory. Freed only with FreeLargeBlock and the same bytes.
void *AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void *block, std::size_t bytes);

}  // namespace vantrel::platform
