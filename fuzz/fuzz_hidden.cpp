// A folder's ".hidden", written by anyone: the names it lists are names
// (no "/", no NUL), whatever the bytes.
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/model/FolderLister.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QByteArray& name : ParseHiddenNames(input))
    if (name.isEmpty() || name.contains('/') || name.contains('\0')) std::abort();
  return 0;
}
