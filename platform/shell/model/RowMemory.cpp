/*
 * Serves row blocks from one of two sources chosen by size alone, and since a block carries no
 * mark of its source, FreeRows chooses again from the byte count and must get the count that
 * AllocateRows got.
 */
#include "platform/shell/model/RowMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

#ifdef __linux__
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Rounds up to whole huge pages: 2 MiB stays 2 MiB, one byte more becomes 4 MiB.
std::size_t HugeSize(std::size_t bytes) {
  return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}
#endif

}  // namespace

void* AllocateRows(std::size_t bytes) {
#ifdef __linux__
  if (bytes >= kHugePage) {
    // Aligned to a huge page, so that every 2 MiB of it can be one.
    const std::size_t size = HugeSize(bytes);
    // One huge page more than needed is mapped, so that an aligned start surely lies inside; the
    // spare ends are unmapped below.
    void* raw =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + kHugePage;
    if (end > aligned + size)
      munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only a hint: without huge pages the block is ordinary memory.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  // malloc(0) may return null, which would pass for a failure.
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}

void FreeRows(void* block, std::size_t bytes) noexcept {
  if (!block) return;
#ifdef __linux__
  if (bytes >= kHugePage) {
    munmap(block, HugeSize(bytes));
    return;
  }
#endif
  std::free(block);
}
