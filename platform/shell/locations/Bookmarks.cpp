/*
 * Keeps a list of bookmarked folders as plain text, one URI per line with an optional label after
 * the first space. WithBookmark and WithoutBookmark touch no file: they take the whole text and
 * return the new one, so a change is a read, an edit and a write of the result. Both compare
 * resolved folders rather than URI spelling, and lines they do not remove keep their labels and
 * comments.
 */
#include "platform/shell/locations/Bookmarks.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/core/OwnFile.h"

namespace {

// A bookmarks file is a few lines; anything larger is not one.
constexpr qsizetype kMostBytes = 1024 * 1024;

QByteArray UriOfLine(const QByteArray& line) {
  const qsizetype space = line.indexOf(' ');
  return space < 0 ? line : line.left(space);
}

TNamespace FolderOfUri(const QByteArray& uri) {
  if (const std::optional<QByteArray> path = FileUrlToPath(uri)) return TNamespace::FromPath(*path);
  return TNamespace::FromUri(uri);
}

}  // namespace

TNamespace Bookmark::Folder() const {
  return FolderOfUri(uri);
}

QString Bookmark::ShownName() const {
  if (!label.isEmpty()) return label;
  const TNamespace f = Folder();
  return f.IsValid() ? f.GetNameInFolder() : QString::fromUtf8(uri);
}

QByteArray BookmarksFilePath() {
  QByteArray config = CleanPath(qgetenv("XDG_CONFIG_HOME"));
  if (config.isEmpty()) config = JoinPath(HomeDirectoryRaw(), ".config");
  return JoinPath(config, "gtk-3.0/bookmarks");
}

QList<Bookmark> ParseBookmarks(const QByteArray& text) {
  QList<Bookmark> marks;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype space = line.indexOf(' ');
    Bookmark b;
    b.uri = space < 0 ? line : line.left(space);
    if (space >= 0) b.label = QString::fromUtf8(line.mid(space + 1).trimmed());
    if (!b.uri.contains(':')) continue;
    marks.append(b);
  }
  return marks;
}

QByteArray BookmarkUriOf(const TNamespace& folder) {
  if (folder.IsFileSystem()) return PathToFileUrl(folder.RawPath());
  if (folder.IsLocation()) return folder.Uri();
  return {};
}

QByteArray WithBookmark(const QByteArray& text, const TNamespace& folder) {
  const QByteArray uri = BookmarkUriOf(folder);
  if (uri.isEmpty()) return text;
  for (const Bookmark& b : ParseBookmarks(text))
    if (b.Folder() == folder) return text;
  QByteArray out = text;
  // Without this newline the new URI would run on from an unterminated last line.
  if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
  return out + uri + '\n';
}

QByteArray WithoutBookmark(const QByteArray& text, const TNamespace& folder) {
  QByteArray out;
  for (const QByteArray& line : text.split('\n')) {
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.isEmpty() && FolderOfUri(UriOfLine(trimmed)) == folder) continue;
    // Text ending in a newline splits into a last empty piece, which gains a newline here too:
    // removing b from "a\nb\n" gives "a\n\n", and the loop below trims it to "a\n".
    out += line + '\n';
  }
  while (out.endsWith("\n\n")) out.chop(1);
  if (out == "\n") out.clear();
  return out;
}

// A failed read looks the same to the caller as an empty file.
QByteArray ReadBookmarksFile() {
  return ReadOwnFile(BookmarksFilePath(), kMostBytes).value_or(QByteArray());
}

// Returns 0 or the errno of the step that failed.
int WriteBookmarksFile(const QByteArray& text) {
  const QByteArray path = BookmarksFilePath();
  // Parent first, since mkdir makes one level only.
  const QByteArray dir = ParentPath(path);
  // The folder may be missing on a new account.
  for (const QByteArray& d : {ParentPath(dir), dir})
    if (::mkdir(d.constData(), 0700) != 0 && errno != EEXIST) return errno;
  // Written beside the target so that rename can replace it in one step; readers find the old list
  // or the new one, not half of one.
  const QByteArray temporary = path + ".hexapane-new";
  const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  qsizetype done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close and unlink may overwrite errno.
      const int e = errno;
      ::close(fd);
      ::unlink(temporary.constData());
      return e;
    }
    done += n;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int e = errno;
    ::unlink(temporary.constData());
    return e;
  }
  if (::rename(temporary.constData(), path.constData()) != 0) {
    const int e = errno;
    ::unlink(temporary.constData());
    return e;
  }
  return 0;
}
