#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vantrel::platform {

namespace {

bool RoundToBlocks(std::size_t &bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kLargeBlockBytes) return false;
  bytes = (bytes + kLargeBlockBytes - 1) / kLargeBlockBytes * kLargeBlockBytes;
  return true;
}

}  // namespace

void PrefaultForWrite(void *data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  auto begin = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t end = begin + bytes;
  begin = (begin + page - 1) & ~(page - 1);
  end &= ~(page - 1);
  // Older kernels answer EINVAL; the pages then fault in on first write.
  if (end > begin) (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

void *AllocateLargeBlock(std::size_t bytes) {
  if (!RoundToBlocks(bytes)) return nullptr;
  // A large page needs an aligned range: map one block more and give back
  // what lies before and after the aligned part.
  const std::size_t span = bytes + kLargeBlockBytes;
  void *mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned =
      (base + kLargeBlockBytes - 1) & ~std::uintptr_t{kLargeBlockBytes - 1};
  if (aligned > base) munmap(mapped, aligned - base);
  const std::uintptr_t tail = base + span - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void *>(aligned + bytes), tail);
  void *block = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
  // Refused where large pages are off or absent: small pages then, as usual.
  (void)madvise(block, bytes, MADV_HUGEPAGE);
#endif
  PrefaultForWrite(block, bytes);
  return block;
}

void FreeLargeBlock(void *block, std::size_t bytes) {
  if (block == nullptr || !RoundToBlocks(bytes)) return;
  munmap(block, bytes);
}

}  // namespace vantrel::platform
