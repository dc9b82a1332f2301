#pragma once
// What a drop of files onto a folder does, decided without touching the
// disk: the action (the keys held, else whether the files stay on the file
// system of the folder), the files it acts on (those already in the folder
// stay where they are) and whether it is refused (a folder into itself).
#include <QtCore/qnamespace.h>
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/shell/fileops/FileOpTypes.h"

// The files of a dropped `text/uri-list`: local paths (raw bytes) and the
// URLs that are not local files, which a file manager cannot take.
struct DroppedFiles {
  QList<QByteArray> paths;
  QList<QByteArray> others;
};
DroppedFiles FilesOfUriList(const QByteArray& uriList);

// The mount points of this process's mount table, raw. The table is the
// kernel's (/proc), not a user's path: reading it never waits on a mount.
QList<QByteArray> ReadMountPoints();
// The mount points of a table in the /proc/self/mounts format.
QList<QByteArray> MountPointsOfTable(const QByteArray& table);
// The mount point `path` lies under, by its text ("/" when none matches).
// A symbolic link on the way to another file system is not seen; a move
// it misjudges still copies before it deletes, so nothing is lost.
QByteArray MountPointOf(const QByteArray& path, const QList<QByteArray>& mountPoints);
// The distinct mount points the sources lie under (each folder looked up
// once, so that 100,000 files of one folder cost one lookup).
QList<QByteArray> MountPointsOfSources(const QList<QByteArray>& sources,
                                       const QList<QByteArray>& mountPoints);
// True when every source lies on the mount of `destDir`.
bool OnSameMount(const QList<QByteArray>& sources, const QByteArray& destDir,
                 const QList<QByteArray>& mountPoints);

// Ctrl+Shift links, Ctrl copies, Shift moves; without these keys files on
// the folder's file system move and others are copied. An action the drag
// does not offer gives way to one it does (copy, then move, then link);
// IgnoreAction when it offers none.
Qt::DropAction ChooseDropAction(Qt::KeyboardModifiers keys, Qt::DropActions possible,
                                bool sameFileSystem);

struct DropPlan {
  enum Outcome { Run, Nothing, Refused };
  Outcome outcome = Nothing;
  FileOpKind kind = FileOpKind::Copy;
  QList<QByteArray> sources;  // the files to copy, move or link
  QString message;            // why it was refused
};
// The drop of `sources` into `destDir` with `action`: nothing for files
// already in the folder (dropped where they came from), refused for a
// folder dropped into itself or below itself.
DropPlan PlanDrop(const QList<QByteArray>& sources, const QByteArray& destDir,
                  Qt::DropAction action);
