#include "platform/shell/core/OwnFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::optional<QByteArray> ReadOwnFile(const QByteArray& path, qsizetype maxBytes, bool followLink,
                                      bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  if (path.isEmpty() || path.contains('\0')) return std::nullopt;
  // O_NONBLOCK: a FIFO planted under the name opens at once instead of
  // waiting for a writer, and is then refused as no regular file.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLink ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.constData(), flags);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  if (st.st_size > maxBytes) {
    ::close(fd);
    if (tooLarge) *tooLarge = true;
    return std::nullopt;
  }
  QByteArray content;
  content.reserve(qsizetype(st.st_size));
  char buf[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // A file that grows while it is read is still held to the bound.
    if (content.size() + n > maxBytes) {
      ::close(fd);
      if (tooLarge) *tooLarge = true;
      return std::nullopt;
    }
    content.append(buf, n);
  }
  ::close(fd);
  return content;
}
