#include "platform/shell/fileops/DropPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/fileops/ClipboardFormats.h"

namespace {

// The mount table writes space, tab, newline and backslash as \ooo.
QByteArray UnescapeMountField(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
      out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool IsUnder(const QByteArray& path, const QByteArray& dir) {
  if (dir == "/") return path.startsWith('/');
  return path == dir || (path.startsWith(dir) && path.at(dir.size()) == '/');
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
  files.paths.removeAll(QByteArray());
  return files;
}

QList<QByteArray> MountPointsOfTable(const QByteArray& table) {
  QList<QByteArray> points;
  for (const QByteArray& line : table.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3) continue;
    const QByteArray point = UnescapeMountField(fields[1]);
    if (point.startsWith('/') && !points.contains(point)) points.append(point);
  }
  return points;
}

QList<QByteArray> ReadMountPoints() {
  QByteArray table;
  if (const int fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC); fd >= 0) {
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) table.append(buf, n);
    ::close(fd);
  }
  return MountPointsOfTable(table);
}

QByteArray MountPointOf(const QByteArray& path, const QList<QByteArray>& mountPoints) {
  QByteArray best = "/";
  for (const QByteArray& point : mountPoints)
    if (point.size() > best.size() && IsUnder(path, point)) best = point;
  return best;
}

bool OnSameMount(const QList<QByteArray>& sources, const QByteArray& destDir,
                 const QList<QByteArray>& mountPoints) {
  const QByteArray dest = MountPointOf(destDir, mountPoints);
  for (const QByteArray& source : sources)
    if (MountPointOf(source, mountPoints) != dest) return false;
  return true;
}

Qt::DropAction ChooseDropAction(Qt::KeyboardModifiers keys, Qt::DropActions possible,
                                bool sameFileSystem) {
  const bool ctrl = keys.testFlag(Qt::ControlModifier);
  const bool shift = keys.testFlag(Qt::ShiftModifier);
  Qt::DropAction wanted = sameFileSystem ? Qt::MoveAction : Qt::CopyAction;
  if (ctrl && shift)
    wanted = Qt::LinkAction;
  else if (ctrl)
    wanted = Qt::CopyAction;
  else if (shift)
    wanted = Qt::MoveAction;
  if (possible.testFlag(wanted)) return wanted;
  // An explicit choice the drag does not offer is not turned into another.
  if (ctrl || shift) return Qt::IgnoreAction;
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
  for (const QByteArray& source : sources) {
    if (source.isEmpty()) continue;
    if (IsUnder(destDir, source)) {
      plan.outcome = DropPlan::Refused;
      plan.message =
          QStringLiteral("The folder “%1” cannot be %2 into itself.").arg(ShownName(source), verb);
      plan.sources.clear();
      return plan;
    }
    // Dropped into the folder it is in already: it stays as it is.
    if (ParentPath(source) == destDir) continue;
    if (!plan.sources.contains(source)) plan.sources.append(source);
  }
  plan.outcome = plan.sources.isEmpty() ? DropPlan::Nothing : DropPlan::Run;
  return plan;
}
