#include "platform/shell/fileops/Names.h"

#include <sys/stat.h>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileSystem.h"

namespace {

// Extensions of two parts that belong together: "b (2).tar.gz", never
// "b.tar (2).gz".
constexpr const char* kCompoundExtensions[] = {".tar.gz",  ".tar.bz2", ".tar.xz",   ".tar.zst",
                                               ".tar.lz",  ".tar.lz4", ".tar.lzma", ".tar.Z",
                                               ".tar.lzo", ".tar.br"};

qsizetype ExtensionStart(const QByteArray& name) {
  for (const char* ext : kCompoundExtensions) {
    const qsizetype len = qsizetype(qstrlen(ext));
    if (name.size() > len && name.endsWith(ext)) return name.size() - len;
  }
  return name.lastIndexOf('.');
}

}  // namespace

QString NameProblem(const QByteArray& name) {
  if (name.isEmpty()) return QStringLiteral("A name cannot be empty.");
  if (name.contains('/')) return QStringLiteral("A name cannot contain “/”.");
  if (name.contains('\0')) return QStringLiteral("A name cannot contain a null character.");
  if (name == "." || name == "..")
    return QStringLiteral("“%1” is not allowed as a name.").arg(QString::fromLatin1(name));
  // NAME_MAX of every file system Linux writes.
  if (name.size() > 255)
    return QStringLiteral("The name is too long: a name can have at most 255 bytes.");
  return {};
}

QByteArray NumberedName(const QByteArray& name, int n, bool isDir) {
  if (n <= 1) return name;
  QByteArray stem = name, ext;
  const qsizetype dot = isDir ? -1 : ExtensionStart(name);
  if (dot > 0) {
    stem = name.left(dot);
    ext = name.mid(dot);
  }
  // "a (2).txt" numbers on as "a (3).txt", not "a (2) (2).txt".
  if (stem.endsWith(')')) {
    const qsizetype open = stem.lastIndexOf(" (");
    if (open > 0) {
      bool ok = false;
      const int old = stem.mid(open + 2, stem.size() - open - 3).toInt(&ok);
      if (ok && old > 0) stem.truncate(open);
    }
  }
  return stem + " (" + QByteArray::number(n) + ")" + ext;
}

qsizetype ExtensionOffset(QByteArrayView name, bool isDir) {
  if (isDir) return -1;
  const qsizetype dot = ExtensionStart(name.toByteArray());
  return dot > 0 ? dot : -1;
}

QByteArray UniqueName(FileSystem& fs, const QByteArray& dir, const QByteArray& name, bool isDir) {
  struct stat st;
  QByteArray candidate;
  for (int n = 2; n <= kMostNumberedNames; ++n) {
    candidate = NumberedName(name, n, isDir);
    // Anything but "exists" ends the search: the write that follows
    // refuses to replace, so a wrong guess costs a question, not a file.
    if (fs.Lstat(JoinPath(dir, candidate), &st) != 0) return candidate;
  }
  return candidate;
}
