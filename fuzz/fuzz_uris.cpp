// The readers of files handed over by other programs: the clipboard's three
// formats and a drop's URI list, and the drop planner over what they give.
// What they take are local paths and the URIs of locations beyond the disk.
// The first byte chooses the clipboard format.
#include <QMimeData>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/DropPlan.h"

namespace {

// A local absolute path, or the URI of a location GIO reaches; never a NUL.
bool Acceptable(const QByteArray& p) {
  return (p.startsWith('/') || IsLocationUri(p)) && !p.contains('\0');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  if (size == 0) return 0;
  const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  static const char* const formats[] = {kUriListMime, kGnomeCopiedFilesMime, kKdeCutSelectionMime};
  QMimeData mime;
  mime.setData(QString::fromLatin1(formats[data[0] % 3]), input);
  if (data[0] & 4) mime.setData(QString::fromLatin1(kUriListMime), input);
  if (const std::optional<ClipboardFiles> files = DecodeClipboardFiles(&mime)) {
    for (const QByteArray& p : files->paths)
      if (!Acceptable(p)) std::abort();
  }
  const DroppedFiles dropped = FilesOfUriList(input);
  for (const QByteArray& p : dropped.paths)
    if (!Acceptable(p)) std::abort();
  static const Qt::DropAction actions[] = {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction};
  const DropPlan plan = PlanDrop(dropped.paths, "/tmp/hexapane-fuzz-target", actions[data[0] % 3]);
  for (const QByteArray& p : plan.sources)
    if (!dropped.paths.contains(p)) std::abort();  // acts only on what was dropped
  return 0;
}
