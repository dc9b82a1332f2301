/*
 * Works out what a drop does from path text, held keys and the mount table, in steps that share no
 * state. FilesOfUriList yields cleaned paths, OnSameMount compares their mounts with the
 * destination's, ChooseDropAction takes such an answer as `sameFileSystem`, and PlanDrop applies
 * the chosen action to each source. Paths are compared byte by byte, so they need one spelling,
 * with no trailing slash except for the root.
 */
#include "platform/shell/fileops/DropPlan.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/MountTable.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/fileops/ClipboardFormats.h"

namespace {

// The byte after the prefix must be a slash: “/a/bc” starts with “/a/b” but has “c” there, so it
// is not under it. Equality is tested first, which leaves only longer paths for at() and keeps its
// index in range.
bool IsUnder(const QByteArray& path, const QByteArray& dir) {
  if (dir == "/") return path.startsWith('/');
  return path == dir || (path.startsWith(dir) && path.at(dir.size()) == '/');
}

QList<QByteArray> MountPointsOf(const std::vector<MountEntry>& mounts) {
  QList<QByteArray> points;
  for (const MountEntry& m : mounts)
    if (m.mountPoint.startsWith('/') && !points.contains(m.mountPoint)) points.append(m.mountPoint);
  return points;
}

QString ShownName(const QByteArray& path) {
  return VisibleName(DecodeFileName(BaseName(path)));
}

}  // namespace

DroppedFiles FilesOfUriList(const QByteArray& uriList) {
  DroppedFiles files;
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();  // "\r\n" line ends
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (auto path = FileUrlToPath(line))
      files.paths.append(CleanPath(*path));
    else
      files.others.append(line);
  }
  // MountPointsOfSources takes at least one byte of each path, so an empty result of CleanPath
  // must not stay in the list.
  files.paths.removeAll(QByteArray());
  return files;
}

QList<QByteArray> MountPointsOfTable(const QByteArray& table) {
  return MountPointsOf(ParseMounts(table));
}

QList<QByteArray> ReadMountPoints() {
  return MountPointsOf(ReadMounts());
}

QByteArray MountPointOf(const QByteArray& path, const QList<QByteArray>& mountPoints) {
  QByteArray best = "/";
  // The longest match wins, since mounts nest: for “/home/u/disk/a”, “/home/u/disk” (12 bytes)
  // beats “/home” (5) and “/” (1), whatever the order of the table.
  for (const QByteArray& point : mountPoints)
    if (point.size() > best.size() && IsUnder(path, point)) best = point;
  return best;
}

QList<QByteArray> MountPointsOfSources(const QList<QByteArray>& sources,
                                       const QList<QByteArray>& mountPoints) {
  // Files of one folder share its mount: looked up once a folder.
  QHash<QByteArrayView, QByteArray> ofFolder;
  const QSet<QByteArray> isMountPoint(mountPoints.begin(), mountPoints.end());
  QList<QByteArray> points;
  for (const QByteArray& source : sources) {
    const qsizetype slash = source.lastIndexOf('/');
    // The keys are views into the bytes of `sources`, which must stay unchanged while the map is
    // in use. For “/a” the slash is at 0 and the length is raised to 1, which gives “/” rather
    // than an empty folder.
    const QByteArrayView folder = QByteArrayView(source).first(std::max<qsizetype>(slash, 1));
    auto it = ofFolder.find(folder);
    if (it == ofFolder.end()) {
      // The folder's mount, unless the source is itself a mount point.
      it = ofFolder.insert(folder, MountPointOf(folder.toByteArray(), mountPoints));
    }
    QByteArray point = *it;
    if (isMountPoint.contains(source)) point = source;
    if (!points.contains(point)) points.append(point);
  }
  return points;
}

bool OnSameMount(const QList<QByteArray>& sources, const QByteArray& destDir,
                 const QList<QByteArray>& mountPoints) {
  const QByteArray dest = MountPointOf(destDir, mountPoints);
  for (const QByteArray& point : MountPointsOfSources(sources, mountPoints))
    if (point != dest) return false;
  return true;
}

Qt::DropAction ChooseDropAction(Qt::KeyboardModifiers keys, Qt::DropActions possible,
                                bool sameFileSystem) {
  const bool ctrl = keys.testFlag(Qt::ControlModifier);
  const bool shift = keys.testFlag(Qt::ShiftModifier);
  Qt::DropAction wanted = sameFileSystem ? Qt::MoveAction : Qt::CopyAction;
  // The pair is tested first, or Ctrl alone would claim it and Link could not be chosen by keys.
  if (ctrl && shift)
    wanted = Qt::LinkAction;
  else if (ctrl)
    wanted = Qt::CopyAction;
  else if (shift)
    wanted = Qt::MoveAction;
  if (possible.testFlag(wanted)) return wanted;
  // An explicit choice the drag does not offer is not turned into another.
  if (ctrl || shift) return Qt::IgnoreAction;
  // Reached only without Ctrl or Shift: a Move wanted on the same file system, with Copy and Link
  // on offer, becomes Copy.
  for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
    if (possible.testFlag(a)) return a;
  return Qt::IgnoreAction;
}

DropPlan PlanDrop(const QList<QByteArray>& sources, const QByteArray& destDir,
                  Qt::DropAction action) {
  DropPlan plan;
  switch (action) {
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
      plan.kind = FileOpKind::Move;
      break;
    case Qt::LinkAction:
      plan.kind = FileOpKind::Link;
      break;
    case Qt::CopyAction:
      plan.kind = FileOpKind::Copy;
      break;
    default:
      return plan;  // Nothing
  }
  const QString verb = plan.kind == FileOpKind::Move   ? QStringLiteral("moved")
                       : plan.kind == FileOpKind::Link ? QStringLiteral("linked")
                                                       : QStringLiteral("copied");
  // Linear in the number of files: a drop of 100,000 is planned at once.
  QSet<QByteArray> taken;
  taken.reserve(sources.size());
  plan.sources.reserve(sources.size());
  for (const QByteArray& source : sources) {
    // IsUnder counts an absolute folder as under an empty path, so an empty source would refuse
    // the whole drop.
    if (source.isEmpty()) continue;
    // The destination is tested against the source, not the reverse: “/a/b” into “/a/b/c” is
    // refused. One such source also discards those accepted before it, so a refused plan lists no
    // files.
    if (IsUnder(destDir, source)) {
      plan.outcome = DropPlan::Refused;
      plan.message =
          QStringLiteral("The folder “%1” cannot be %2 into itself.").arg(ShownName(source), verb);
      plan.sources.clear();
      return plan;
    }
    // Dropped into the folder it is in already: it stays as it is.
    if (ParentPath(source) == destDir) continue;
    if (!taken.contains(source)) {
      taken.insert(source);
      plan.sources.append(source);
    }
  }
  plan.outcome = plan.sources.isEmpty() ? DropPlan::Nothing : DropPlan::Run;
  return plan;
}
