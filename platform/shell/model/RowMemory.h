#pragma once
// Memory for a big folder's rows. A folder of 100,000 entries holds its rows
// in vectors of megabytes that grow while the listing comes in; every growth
// is a fresh block, and touching it a page (4 KiB) at a time cost the GUI
// thread a page fault per page: 5-15 ms per growth on a virtual machine.
// Blocks of 2 MiB and more are asked for in huge pages where the system
// offers them (Linux, transparent huge pages on request), two faults where
// there were a thousand; smaller blocks come from malloc as usual.
#include <cstddef>

void* AllocateRows(std::size_t bytes);
void FreeRows(void* block, std::size_t bytes) noexcept;

template <class T>
struct RowAllocator {
  using value_type = T;
  RowAllocator() noexcept = default;
  template <class U>
  RowAllocator(const RowAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateRows(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { FreeRows(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const RowAllocator<U>&) const noexcept {
    return true;
  }
};
