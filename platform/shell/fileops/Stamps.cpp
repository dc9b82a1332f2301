// How the items an operation left look, and whether they still do before
// it is undone or redone: a file edited since is never moved or trashed by
// an undo the user may not expect to touch it.
#include <sys/stat.h>

#include <QHash>
#include <algorithm>
#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOpSteps.h"

namespace {

// Entries looked at for the digests of one operation's folders: a copy of
// a huge tree is stamped by its top folders only (what is past the budget
// is then not compared; nothing is lost either way, since undo trashes).
constexpr int kTreeBudget = 20000;

qint64 Ns(const struct timespec& t) {
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

ItemStamp StampOf(const QByteArray& path, const struct stat& st) {
  ItemStamp s;
  s.path = path;
  s.dev = quint64(st.st_dev);
  s.ino = quint64(st.st_ino);
  s.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
  s.mtimeNs = Ns(st.st_mtim);
  s.type = quint32(st.st_mode & S_IFMT);
  return s;
}

// A digest of what is inside a folder, in name order; false when the budget
// ran out (or the tree could not be read) before it was whole.
bool TreeDigest(FileSystem& fs, const QByteArray& dir, int* budget, quint64* digest) {
  QList<QByteArray> names;
  if (fs.ListDir(dir, &names) != 0) return false;
  std::sort(names.begin(), names.end());
  for (const QByteArray& name : names) {
    if (--*budget < 0) return false;
    const QByteArray path = JoinPath(dir, name);
    struct stat st;
    if (fs.Lstat(path, &st) != 0) return false;
    const ItemStamp s = StampOf(path, st);
    *digest = qHashMulti(*digest, name, s.ino, s.size, s.mtimeNs, s.type);
    if (S_ISDIR(st.st_mode) && !TreeDigest(fs, path, budget, digest)) return false;
  }
  return true;
}

QList<QByteArray> StampedPaths(const FileOpResult& result) {
  QList<QByteArray> paths = result.created;
  for (const auto& [from, to] : result.moved) paths.append(to);
  for (const TrashedItem& t : result.trashed) paths.append(t.trashDir + "/files/" + t.name);
  paths += result.restored;
  // What a Replace trashed must still be there to be put back.
  for (const TrashedItem& t : result.replaced) paths.append(t.trashDir + "/files/" + t.name);
  return paths;
}

}  // namespace

void TakeStamps(FileOpContext& ctx, FileOpResult& result) {
  FileSystem& fs = ctx.Fs();
  int budget = kTreeBudget;
  for (const QByteArray& path : StampedPaths(result)) {
    struct stat st;
    if (fs.Lstat(path, &st) != 0) continue;  // gone already: nothing to take back there
    ItemStamp s = StampOf(path, st);
    quint64 digest = 1;
    if (S_ISDIR(st.st_mode) && budget > 0 && TreeDigest(fs, path, &budget, &digest))
      s.tree = digest;
    result.stamps.append(s);
  }
}

bool StillAsLeft(FileOpContext& ctx, const FileOpRequest& request) {
  FileSystem& fs = ctx.Fs();
  FileOpResult& result = ctx.Result();
  const QString verb =
      request.origin == FileOpOrigin::Redo ? QStringLiteral("redone") : QStringLiteral("undone");
  // A trashed item is named by the name it had, not its name in the trash.
  QHash<QByteArray, QByteArray> shownName;
  for (const TrashedItem& t : request.restore)
    shownName.insert(t.trashDir + "/files/" + t.name, BaseName(t.originalPath));
  const auto name = [&](const QByteArray& path) {
    return DecodeFileName(shownName.value(path, BaseName(path)));
  };
  int budget = kTreeBudget;
  for (const ItemStamp& want : request.expect) {
    struct stat st;
    if (fs.Lstat(want.path, &st) != 0) {
      result.refused = QStringLiteral("Nothing was %1: “%2” is no longer where %3 left it.")
                           .arg(verb, name(want.path), request.label);
      return false;
    }
    const ItemStamp now = StampOf(want.path, st);
    bool same = now.dev == want.dev && now.ino == want.ino && now.type == want.type &&
                now.size == want.size && now.mtimeNs == want.mtimeNs;
    if (same && want.tree != 0) {
      quint64 digest = 1;
      // Past the budget the tree is not compared: as when it was stamped.
      if (budget > 0 && TreeDigest(fs, want.path, &budget, &digest)) same = digest == want.tree;
    }
    if (!same) {
      result.refused = QStringLiteral("Nothing was %1: “%2” has changed since %3.")
                           .arg(verb, name(want.path), request.label);
      return false;
    }
  }
  // Items moved back go to places that must still be free: a move back
  // never replaces what took the place meanwhile (only what it trashes
  // first, as stamped).
  for (const QByteArray& target : request.targets) {
    struct stat st;
    if (fs.Lstat(target, &st) == 0 && !request.trashFirst.contains(target)) {
      result.refused =
          QStringLiteral("Nothing was %1: an item named “%2” is where %3 would put one back.")
              .arg(verb, name(target), request.label);
      return false;
    }
  }
  return true;
}
