// Folders named on the command line: each opens in the next shown pane, in
// reading order, once the panes are active and the settings are loaded.
// Whether a name is a folder is found out on a worker: a dead network mount
// given on the command line must not hold up the window.
#include <sys/stat.h>

#include <algorithm>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/jobs/Jobs.h"

namespace {

enum class StartKind { Folder, Missing, NotAFolder, Location };

// "sftp://host/dir", "smb://…", "trash:///": a location of another kind
// than the local disk, named by a URL's scheme.
bool IsLocation(const QByteArray& argument) {
  const qsizetype colon = argument.indexOf("://");
  if (colon < 1 || !QChar::isLetter(uchar(argument[0]))) return false;
  for (qsizetype i = 1; i < colon; ++i) {
    const char c = argument[i];
    if (!QChar::isLetterOrNumber(uchar(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

StartKind KindOf(const QByteArray& rawPath) {
  // Local paths are absolute by now; anything else is a location.
  if (!rawPath.startsWith('/')) return StartKind::Location;
  struct stat st {};
  if (StatPath(rawPath, &st) != 0) return StartKind::Missing;
  return S_ISDIR(st.st_mode) ? StartKind::Folder : StartKind::NotAFolder;
}

}  // namespace

QByteArray TMain::StartFolderPath(const QByteArray& argument, const QByteArray& workingDir) {
  QByteArray path = argument;
  // Desktop launchers pass URLs (%U); keep the decoded bytes as they are.
  if (path.startsWith("file:")) {
    const std::optional<QByteArray> local = FileUrlToPath(path);
    if (!local) return path;  // a file on another host: not a path here either
    path = *local;
  } else if (IsLocation(path)) {
    return path;  // not a path: kept as given, and said so in the pane
  }
  if (!path.startsWith('/')) path = JoinPath(workingDir, path);
  // "dir/", "./dir" and "a/../b" as a shell user types them.
  return CleanPath(path);
}

void TMain::SetStartFolders(const QList<QByteArray>& rawPaths) {
  startFolders_ = rawPaths;
}

void TMain::OpenStartFolders() {
  if (startFolders_.isEmpty()) return;
  std::vector<TVirtualExplorerListviewEx*> shown;
  for (TVirtualExplorerListviewEx* L : ListViews)
    if (L->isVisibleTo(this)) shown.push_back(L);
  const QList<QByteArray> paths = std::exchange(startFolders_, {});
  if (shown.empty()) return;
  // Folders beyond the shown panes are named in the last pane's message.
  QStringList left;
  for (qsizetype i = qsizetype(shown.size()); i < paths.size(); ++i)
    left << DecodeFileName(paths[i]);
  const QString note =
      left.isEmpty() ? QString() : tr("Not opened, every pane is in use: %1").arg(left.join(u", "));
  auto channel = startChannel_;
  for (qsizetype i = 0; i < paths.size() && size_t(i) < shown.size(); ++i) {
    const int index =
        int(std::find(ListViews.begin(), ListViews.end(), shown[size_t(i)]) - ListViews.begin());
    startPanes_ << index;
    const bool last = i + 1 == paths.size() || size_t(i + 1) == shown.size();
    StartWorker([channel, path = paths[i], index, note = last ? note : QString()] {
      channel->PostTo(&TMain::StartFolderChecked, index, path, int(KindOf(path)), note);
    });
  }
}

void TMain::StartFolderChecked(int paneIndex, const QByteArray& rawPath, int kind,
                               const QString& note) {
  if (paneIndex < 0 || size_t(paneIndex) >= ListViews.size()) return;
  TVirtualExplorerListviewEx* L = ListViews[size_t(paneIndex)];
  QStringList said;
  switch (StartKind(kind)) {
    case StartKind::Folder:
      L->BrowseTo(TNamespace::FromPath(rawPath));
      break;
    case StartKind::Missing:
      said << tr("The folder “%1” does not exist.").arg(ShownInMessage(DecodeFileName(rawPath)));
      break;
    case StartKind::NotAFolder:
      said << tr("“%1” is not a folder.").arg(ShownInMessage(DecodeFileName(rawPath)));
      break;
    case StartKind::Location:
      // Listed through GIO, which says in the pane what fails.
      if (const TNamespace location = TNamespace::FromUri(rawPath); location.IsValid())
        L->BrowseTo(location);
      else
        said << tr("“%1” cannot be opened: it is not a location.")
                    .arg(ShownInMessage(DecodeFileName(rawPath)));
      break;
  }
  if (!note.isEmpty()) said << note;
  if (!said.isEmpty()) L->ShowMessage(said.join(u' '), true);
}
