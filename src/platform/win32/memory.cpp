#include "platform/memory.h"

#include <cstdint>

#include "platform/win32/win32.h"

namespace vantrel::platform {

// The pages of fresh memory fault in on first write, as before.
void PrefaultForWrite(void *, std::size_t) {}

// Committed pages read as zeros and are provided as they are first touched;
// large pages would need a privilege a host does not normally hold.
void *AllocateLargeBlock(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargeBlockBytes) return nullptr;
  bytes = (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLargeBlock(void *block, std::size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace vantrel::platform
