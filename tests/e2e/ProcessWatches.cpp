/*
 * Walks the descriptors of a process under /proc, keeps those whose link names inotify and gathers
 * the inode numbers from their fdinfo lines.
 */
#include "ProcessWatches.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

QSet<quint64> WatchedInodes(qint64 pid) {
  QSet<quint64> inodes;
  const QString proc = QStringLiteral("/proc/%1/").arg(pid);
  for (const QString& fd : QDir(proc + "fd").entryList(QDir::Files | QDir::System)) {
    char target[64] = {};
    const QByteArray link = QFile::encodeName(proc + "fd/" + fd);
    if (readlink(link.constData(), target, sizeof target - 1) < 0 ||
        qstrcmp(target, "anon_inode:inotify") != 0)
      continue;
    QFile info(proc + "fdinfo/" + fd);
    if (!info.open(QIODevice::ReadOnly)) continue;
    // "inotify wd:1 ino:2a0c31 sdev:... mask:..."
    for (const QByteArray& line : info.readAll().split('\n')) {
      const int at = int(line.indexOf(" ino:"));
      if (!line.startsWith("inotify ") || at < 0) continue;
      // The number is hexadecimal and ends at the next space. In the sample line above, at is 12,
      // so six digits from 17 are read as 0x2a0c31.
      const QByteArray hex = line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5);
      inodes.insert(hex.toULongLong(nullptr, 16));
    }
  }
  return inodes;
}
