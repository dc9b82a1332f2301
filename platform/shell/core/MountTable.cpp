/*
 * Reads this process's mount table whole into a buffer, then splits it into lines and fields and
 * undoes their octal escapes.
 */
#include "platform/shell/core/MountTable.h"

#include <fcntl.h>
#include <unistd.h>

#include <QList>

namespace {

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

QByteArray Unescape(QByteArrayView field) {
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    // An escape cut short by the field's end, or with a digit above 7, is copied as it stands.
    // "\040" gives 4 << 3 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountEntry> ParseMounts(QByteArrayView table) {
  std::vector<MountEntry> mounts;
  for (const QByteArray& line : table.toByteArray().split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    if (f.size() < 3) continue;
    // Fields are unescaped only after the split, or an escaped blank in a mount point would break
    // it in two.
    mounts.push_back({Unescape(f[0]), Unescape(f[1]), Unescape(f[2]),
                      f.size() > 3 ? Unescape(f[3]) : QByteArray()});
  }
  return mounts;
}

std::vector<MountEntry> ReadMounts() {
  QByteArray table;
  const int fd = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[8192];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) table.append(buf, n);
  ::close(fd);
  return ParseMounts(table);
}
