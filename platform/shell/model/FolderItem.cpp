/*
 * Packs names, each ended by a NUL, into the newest chunk and tells by address alone whether a
 * pointer lies in one.
 */
#include "platform/shell/model/FolderItem.h"

#include <cstring>
#include <functional>

const char* NameStore::Add(QByteArrayView name) {
  const size_t need = size_t(name.size()) + 1;
  // An empty name still needs one byte, so the first call always comes in here and
  // `chunks_.back()` below exists.
  if (used_ + need > capacity_) {
    // Chunks double up to 1 MiB, so that a small folder takes little and a
    // big one few allocations.
    const size_t size = std::max(need, next_);
    const std::lock_guard lock(chunksMutex_);
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    chunkSizes_.push_back(size);
    capacity_ = size;
    used_ = 0;
    bytes_ += size;
    next_ = std::min<size_t>(next_ * 2, 1 << 20);
  }
  char* p = chunks_.back().get() + used_;
  // Written without the lock: Holds compares addresses and never reads these bytes.
  std::memcpy(p, name.data(), size_t(name.size()));
  p[name.size()] = '\0';
  used_ += need;
  return p;
}

bool NameStore::Holds(const char* name) const {
  const std::lock_guard lock(chunksMutex_);
  // Plain `<` between pointers into different chunks has no specified result; std::less orders
  // them all.
  const std::less<const char*> before;
  for (size_t k = 0; k < chunks_.size(); ++k) {
    const char* first = chunks_[k].get();
    if (!before(name, first) && before(name, first + chunkSizes_[k])) return true;
  }
  return false;
}
