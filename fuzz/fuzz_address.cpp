// What a user types in the address box (or names on the command line): a
// path, "~", a file: URL, the Desktop or Computer; never a relative path or
// one with a NUL byte.
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/core/Namespace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<TNamespace> ns = TNamespace::Parse(text);
  if (!ns || !ns->IsFileSystem()) return 0;
  const QByteArray path = ns->RawPath();
  if (!path.startsWith('/') || path.contains('\0')) std::abort();
  (void)ns->Parent();
  (void)ns->GetNameInFolder();
  return 0;
}
