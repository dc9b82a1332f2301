// A trash folder's .trashinfo files, written by any program: the path they
// record is read, and a path written back reads as the same path.
#include <QDateTime>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/fileops/Trash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  QByteArray path;
  if (!TrashCan::ParseInfoPath(input, &path)) return 0;
  if (path.contains('\0')) return 0;  // never used: the restore refuses it
  QByteArray back;
  const QByteArray text = TrashCan::InfoText(path, QDateTime::fromSecsSinceEpoch(0));
  if (!TrashCan::ParseInfoPath(text, &back) || back != path) std::abort();
  return 0;
}
