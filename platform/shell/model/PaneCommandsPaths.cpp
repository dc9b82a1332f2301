// PaneCommands on items given by their paths: a search's hits, which lie
// anywhere under the folder and are no rows of the pane's model.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

QString PathsTr(const char* text) {
  return QCoreApplication::translate("PaneCommands", text);
}

}  // namespace

void PaneCommands::CopyPathsToClipboard(const QList<QByteArray>& paths, bool cut) {
  if (paths.isEmpty()) return;
  auto* data = new QMimeData;
  EncodeClipboardFiles({paths, cut}, data);
  QGuiApplication::clipboard()->setMimeData(data);  // the clipboard owns it
}

quint64 PaneCommands::TrashPaths(const QList<QByteArray>& paths,
                                 std::function<void(const FileOpResult&)> done) {
  if (paths.isEmpty()) return 0;
  const quint64 id = Operations()->Trash(paths);
  Track(id, std::move(done));
  return id;
}

void PaneCommands::OpenPath(const QByteArray& path, bool isFolder) {
  if (path.isEmpty()) return;
  if (isFolder) {
    controller_->BrowseTo(TNamespace::FromPath(path));
    return;
  }
  const QString name = DecodeFileName(BaseName(path));
  const auto failed = [name](const QString& why) {
    return PathsTr("“%1” could not be opened. %2").arg(name, why);
  };
  // The type by the name, as far as the type database is read: the
  // default application is then looked up by it.
  const quint32 type = FileTypes::Instance().TryTypeOfFile(BaseName(path));
  QString mime, typeName;
  if (type != FileTypes::kNotYet) {
    mime = FileTypes::Instance().Info(type).mimeName;
    typeName = FileTypes::Instance().Info(type).comment;
  }
  Launch({}, mime, typeName, {path}, failed);
}
