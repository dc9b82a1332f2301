// The mount table's reader (volumes, drops, the trash of each disk), on
// any text: escapes undone, every field within the line it came from.
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/core/MountTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const MountEntry& e : ParseMounts(input)) {
    if (e.mountPoint.size() > input.size() || e.device.size() > input.size()) std::abort();
  }
  return 0;
}
