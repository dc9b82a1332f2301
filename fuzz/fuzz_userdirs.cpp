// user-dirs.dirs, the user's own file: what it names is an absolute path
// without a NUL byte, or nothing.
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/core/Namespace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* key : {"XDG_TEMPLATES_DIR", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"}) {
    const QByteArray path = UserDirsValue(input, key, "/home/user");
    if (!path.isEmpty() && (!path.startsWith('/') || path.contains('\0'))) std::abort();
  }
  return 0;
}
