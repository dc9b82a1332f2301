/*
 * Makes real files for the model tests and takes a model through a listing or a rename. The
 * methods that change files check their calls with QTest macros, which on failure return from the
 * helper only, not from the calling test. WaitForLoad() runs the event loop until the listing
 * ends, well or badly; RenameAndWait() changes the disk first and the model's row second.
 */
#include "TestTree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/model/FolderModel.h"

// path_ reads dir_, so dir_ must stay declared before it.
TestTree::TestTree() : path_(dir_.path().toUtf8()) {}

// FTW_DEPTH gives a folder after its contents, so rmdir finds it empty; FTW_PHYS removes a link
// and not what it points to.
TestTree::~TestTree() {
  ::nftw(
      path_.constData(),
      [](const char* p, const struct stat*, int flag, FTW*) {
        (flag == FTW_DP ? ::rmdir(p) : ::unlink(p));
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

void TestTree::File(const QByteArray& rawName, qint64 size, qint64 mtimeSecs) const {
  const QByteArray p = PathOf(rawName);
  // An existing file is cut to nothing and sized anew, which is how tests let a file grow.
  const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QVERIFY2(fd >= 0, p.constData());
  QCOMPARE(::ftruncate(fd, size), 0);
  if (mtimeSecs >= 0) {
    const timespec times[2] = {{mtimeSecs, 0}, {mtimeSecs, 0}};
    QCOMPARE(::futimens(fd, times), 0);
  }
  ::close(fd);
}

void TestTree::Dir(const QByteArray& rawName) const {
  QCOMPARE(::mkdir(PathOf(rawName).constData(), 0755), 0);
}

void TestTree::Link(const QByteArray& target, const QByteArray& rawName) const {
  QCOMPARE(::symlink(target.constData(), PathOf(rawName).constData()), 0);
}

void TestTree::Remove(const QByteArray& rawName) const {
  const QByteArray p = PathOf(rawName);
  struct stat st {};
  // lstat, so that a link to a folder is unlinked like a file.
  if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    QCOMPARE(::rmdir(p.constData()), 0);
  } else {
    QCOMPARE(::unlink(p.constData()), 0);
  }
}

bool TestTree::Exists(const QByteArray& rawName) const {
  struct stat st {};
  return ::lstat(PathOf(rawName).constData(), &st) == 0;
}

bool WaitForLoad(FolderModel& model) {
  if (!model.IsLoading()) return true;
  QSignalSpy finished(&model, &FolderModel::loadFinished);
  QSignalSpy failed(&model, &FolderModel::loadFailed);
  // At most 200 waits of 50 ms, about 10 seconds. Only `finished` ends a wait early; a failure is
  // noticed when the 50 ms are over.
  for (int i = 0; i < 200 && finished.isEmpty() && failed.isEmpty(); ++i) {
    finished.wait(50);
  }
  return !finished.isEmpty() || !failed.isEmpty();
}

bool LoadFolder(FolderModel& model, const QByteArray& path) {
  model.SetFolder(TNamespace::FromPath(path));
  return WaitForLoad(model);
}

QList<QByteArray> RowNames(const FolderModel& model) {
  QList<QByteArray> names;
  for (int r = 0; r < model.rowCount(); ++r) {
    names.append(model.index(r, 0).data(FolderModel::RawNameRole).toByteArray());
  }
  return names;
}

bool RenameAndWait(FolderModel& model, const QModelIndex& index, const QString& newName,
                   QString* error) {
  // As the pane does it: the file operations rename on disk (here on this
  // thread), then the model shows the new name in the row.
  const QByteArray from = model.ItemNamespace(index).RawPath();
  FileOpRequest request;
  request.kind = FileOpKind::Rename;
  request.sources = {from};
  request.newName = EncodeFileName(newName);
  FileOpEnv env;
  const FileOpResult result = RunFileOperation(request, env);
  if (!result.refused.isEmpty() || !result.errors.isEmpty()) {
    if (error) *error = result.refused.isEmpty() ? result.errors.first() : result.refused;
    return false;
  }
  // When nothing was moved, the loop does not run and the result is true.
  for (const auto& [was, now] : result.moved)
    if (!model.ShowRenamed(BaseName(was), BaseName(now)).isValid()) {
      if (error) *error = QStringLiteral("the row was not found");
      return false;
    }
  return true;
}
