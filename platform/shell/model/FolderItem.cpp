#include "platform/shell/model/FolderItem.h"

#include <cstring>

const char* NameStore::Add(QByteArrayView name) {
  const size_t need = size_t(name.size()) + 1;
  if (used_ + need > capacity_) {
    // Chunks double up to 1 MiB, so that a small folder takes little and a
    // big one few allocations.
    const size_t size = std::max(need, next_);
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    capacity_ = size;
    used_ = 0;
    bytes_ += size;
    next_ = std::min<size_t>(next_ * 2, 1 << 20);
  }
  char* p = chunks_.back().get() + used_;
  std::memcpy(p, name.data(), size_t(name.size()));
  p[name.size()] = '\0';
  used_ += need;
  return p;
}
