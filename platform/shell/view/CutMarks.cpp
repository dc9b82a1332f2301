/*
 * Turns the clipboard's cut files into a map from folder to raw names, rebuilt by Read at each
 * clipboard change and queried through Contains.
 */
#include "platform/shell/view/CutMarks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/ClipboardFormats.h"

TCutMarks& TCutMarks::Instance() {
  // Owned by the application object, like the clipboard it watches.
  static QPointer<TCutMarks> instance;
  if (!instance) instance = new TCutMarks(QCoreApplication::instance());
  return *instance;
}

TCutMarks::TCutMarks(QObject* parent) : QObject(parent) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    connect(clipboard, &QClipboard::dataChanged, this, &TCutMarks::Read);
    Read();
  }
}

bool TCutMarks::Contains(const QByteArray& dir, const QByteArray& rawName) const {
  const auto it = byFolder_.constFind(dir);
  return it != byFolder_.constEnd() && it->contains(rawName);
}

void TCutMarks::Read() {
  QHash<QByteArray, QSet<QByteArray>> marks;
  const auto files = DecodeClipboardFiles(QGuiApplication::clipboard()->mimeData());
  if (files && files->cut) {
    for (const QByteArray& path : files->paths) {
      const QByteArray clean = CleanPath(path);
      if (clean.isEmpty() || clean == "/") continue;
      marks[ParentPath(clean)].insert(BaseName(clean));
    }
  }
  // Without a real difference nothing is emitted, so copying one text after another causes no
  // repainting.
  if (marks == byFolder_) return;
  // The folders of the old and the new marks are joined before the swap: when the cut moves from
  // /a to /b, both must be redrawn, /a to lose its marks.
  QSet<QByteArray> folders;
  for (auto it = byFolder_.cbegin(); it != byFolder_.cend(); ++it) folders.insert(it.key());
  for (auto it = marks.cbegin(); it != marks.cend(); ++it) folders.insert(it.key());
  byFolder_ = std::move(marks);
  emit changed(folders);
}
