// The one reader of freedesktop key files (template descriptions,
// thumbnailers), on any bytes, for both groups it is asked for.
#include <cstdint>

#include "FuzzApplication.h"
#include "platform/shell/core/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const char* group : {"Desktop Entry", "Thumbnailer Entry"}) {
    const std::optional<DesktopEntry> entry = DesktopEntry::Parse(input, group);
    if (!entry) continue;
    for (const char* key : {"Name", "URL", "Icon", "Exec", "TryExec", "MimeType", "Hidden"}) {
      (void)entry->Value(QString::fromLatin1(key));
      (void)entry->List(QString::fromLatin1(key));
      (void)entry->Bool(QString::fromLatin1(key));
    }
  }
  return 0;
}
