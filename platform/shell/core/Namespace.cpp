/*
 * Turns raw paths, location URIs, typed text and stored identifiers into namespace items and back,
 * and finds the home, desktop and other user directories. Text and identifiers are sorted by their
 * form and then go through FromPath, which cleans the path, or FromUri, which brings the URI to
 * canonical form; equality compares bytes, so it relies on this. Input that names nothing gives an
 * item with an empty path, which IsValid rejects, or nullopt from Parse. The one shared state is
 * the cached desktop directory, guarded by a mutex.
 */
#include "platform/shell/core/Namespace.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QList>
#include <mutex>

#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/core/OwnFile.h"

namespace {

// A file that is missing, a symbolic link or over 64 KiB gives the same empty result as one that
// lacks the key, so callers need only one fallback.
QByteArray ReadUserDirsValue(const QByteArray& home, const QByteArray& configHome,
                             QByteArrayView key) {
  // Raw file I/O: the home directory's path need not be valid UTF-8.
  const std::optional<QByteArray> content =
      ReadOwnFile(JoinPath(configHome, "user-dirs.dirs"), 64 * 1024);
  return content ? UserDirsValue(*content, key, home) : QByteArray();
}

}  // namespace

// The first line that yields an absolute path wins; a malformed line for the key is passed over
// and the search goes on.
QByteArray UserDirsValue(QByteArrayView content, QByteArrayView key, const QByteArray& home) {
  for (const QByteArray& rawLine : content.toByteArray().split('\n')) {
    const QByteArray line = rawLine.trimmed();
    if (!line.startsWith(key)) continue;
    QByteArrayView rest = QByteArrayView(line).sliced(key.size()).trimmed();
    // Rejects longer keys that merely begin with `key`: for "XDG_DESKTOP_DIR", a line starting
    // XDG_DESKTOP_DIR_2= leaves "_2=" here.
    if (!rest.startsWith('=')) continue;
    rest = rest.sliced(1).trimmed();
    // A lone quote both starts and ends with a quote; without the size test the slice below would
    // get length -1.
    if (rest.size() < 2 || !rest.startsWith('"') || !rest.endsWith('"')) continue;
    rest = rest.sliced(1, rest.size() - 2);
    QByteArray value;
    for (qsizetype i = 0; i < rest.size(); ++i) {
      // A backslash is dropped and the byte after it taken as it is; one at the very end stays.
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      value += rest[i];
    }
    if (value.startsWith("$HOME")) value = home + value.mid(5);
    if (!value.startsWith('/') || value.contains('\0')) continue;
    return CleanPath(value);
  }
  return {};
}

QByteArray UserDirectoryRaw(QByteArrayView key) {
  const QByteArray home = HomeDirectoryRaw();
  QByteArray configHome = CleanPath(qgetenv("XDG_CONFIG_HOME"));
  if (configHome.isEmpty()) configHome = JoinPath(home, ".config");
  return ReadUserDirsValue(home, configHome, key);
}

QByteArray HomeDirectoryRaw() {
  QByteArray home = qgetenv("HOME");
  if (home.isEmpty()) {
    // The record belongs to the C library and a later lookup may overwrite it, so the directory is
    // copied at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  home = CleanPath(home);
  return home.isEmpty() ? QByteArray("/") : home;
}

QByteArray DesktopDirectoryRaw() {
  // user-dirs.dirs is read once per home and config directory: the path is
  // asked for at every listing of the Desktop and by every parsing name.
  static std::mutex mutex;
  static QByteArray cachedKey, cachedValue;
  const QByteArray home = HomeDirectoryRaw();
  QByteArray configHome = CleanPath(qgetenv("XDG_CONFIG_HOME"));
  if (configHome.isEmpty()) configHome = JoinPath(home, ".config");
  // Environment strings hold no NUL, so the separator keeps "/a" with "/b/c" apart from "/a/b"
  // with "/c". It also makes the key non-empty, so the first call never matches the empty
  // cachedKey.
  const QByteArray key = home + '\0' + configHome;
  std::lock_guard lock(mutex);
  if (key != cachedKey) {
    QByteArray dir = ReadUserDirsValue(home, configHome, "XDG_DESKTOP_DIR");
    // The fallback is cached as well, so a missing setting does not cause a read at every call.
    if (dir.isEmpty()) dir = JoinPath(home, "Desktop");
    cachedKey = key;
    cachedValue = dir;
  }
  // The copy is made before the lock is released, so no other thread can be replacing the value
  // meanwhile.
  return cachedValue;
}

QString DesktopDirectory() {
  return DecodeFileName(DesktopDirectoryRaw());
}

bool DirExistsW(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat st {};
  return ::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

TNamespace TNamespace::Desktop() {
  return TNamespace(Kind::Desktop, {});
}
TNamespace TNamespace::Computer() {
  return TNamespace(Kind::Computer, {});
}
TNamespace TNamespace::Home() {
  return FromPath(HomeDirectoryRaw());
}

TNamespace TNamespace::FromPath(const QByteArray& rawPath) {
  // The kernel ends a path at a NUL byte: such a path would name another
  // folder than the one shown (the part before it). It names none.
  if (rawPath.contains('\0')) return {};
  return TNamespace(Kind::FileSystem, CleanPath(rawPath));
}

TNamespace TNamespace::FromPath(const QString& path) {
  return FromPath(EncodeFileName(path));
}

TNamespace TNamespace::FromUri(QByteArrayView uri) {
  // An archive's folder as it is shown ("archive:///tmp/a.zip/inner"), from
  // the address box, the command line or a settings file, is that folder.
  const std::optional<QByteArray> canonical =
      uri.startsWith("archive:///") ? ArchiveUriFromShown(uri) : CanonicalLocationUri(uri);
  if (!canonical) return {};
  return TNamespace(Kind::Location, *canonical);
}

TNamespace TNamespace::FromPathOrUri(const QByteArray& pathOrUri) {
  if (pathOrUri.startsWith('/')) return FromPath(pathOrUri);
  return FromUri(pathOrUri);
}

std::optional<TNamespace> TNamespace::Parse(const QString& text) {
  if (text.isEmpty() || text.contains(QChar(0))) return std::nullopt;
  if (text == QLatin1String("Desktop")) return Desktop();
  if (text == QLatin1String("Computer")) return Computer();
  if (text == QLatin1String("~")) return Home();
  if (text.startsWith(QLatin1String("~/"))) {
    return FromPath(JoinPath(HomeDirectoryRaw(), EncodeFileName(text.mid(2))));
  }
  if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    // Percent escapes carry raw bytes; decode them without a text round trip.
    const std::optional<QByteArray> path = FileUrlToPath(EncodeFileName(text));
    if (!path) return std::nullopt;
    // The NUL test at the top saw only the escaped text; a NUL that appears through decoding is
    // caught by FromPath, hence the validity check.
    const TNamespace ns = FromPath(*path);
    if (ns.IsValid()) return ns;
    return std::nullopt;
  }
  if (IsLocationUri(text.toUtf8())) {
    const TNamespace ns = FromUri(text.toUtf8());
    if (ns.IsValid()) return ns;
    return std::nullopt;
  }
  if (!text.startsWith(QLatin1Char('/'))) return std::nullopt;
  return FromPath(text);
}

// Not a round trip for virtual folders: the Desktop's path parses back as a plain file-system
// item, and Computer's empty string does not parse. Identifier keeps the kind.
QString TNamespace::GetNameForParsing() const {
  switch (kind_) {
    case Kind::Desktop:
      return DesktopDirectory();
    case Kind::Computer:
      return {};
    case Kind::FileSystem:
      return DecodeFileName(path_);
    case Kind::Location:
      return QString::fromUtf8(path_);
  }
  return {};
}

QString TNamespace::GetNameInFolder() const {
  switch (kind_) {
    case Kind::Desktop:
      return QStringLiteral("Desktop");
    case Kind::Computer:
      return QStringLiteral("Computer");
    case Kind::FileSystem:
      return DecodeFileName(BaseName(path_));
    case Kind::Location:
      return LocationShownName(path_);
  }
  return {};
}

// Climbing from "/home/u" gives "/home", "/", Computer, Desktop, then nullopt. An item made by
// Desktop().Child() climbs to the desktop directory, not to the virtual Desktop.
std::optional<TNamespace> TNamespace::Parent() const {
  switch (kind_) {
    case Kind::Desktop:
      return std::nullopt;
    case Kind::Computer:
      return Desktop();
    case Kind::FileSystem:
      if (path_.isEmpty()) return std::nullopt;
      if (path_ == "/") return Computer();
      return FromPath(ParentPath(path_));
    case Kind::Location:
      if (path_.isEmpty()) return std::nullopt;
      if (const std::optional<QByteArray> up = LocationParent(path_)) {
        // Skips FromUri, so equality with other items depends on LocationParent giving the
        // canonical form.
        return TNamespace(Kind::Location, *up);
      }
      return Computer();
  }
  return std::nullopt;
}

bool TNamespace::IsFolder() const {
  if (kind_ != Kind::FileSystem) return true;
  struct stat st {};
  return !path_.isEmpty() && ::stat(path_.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

TNamespace TNamespace::Child(const QByteArray& rawName) const {
  if (rawName.isEmpty() || rawName.contains('/')) return {};
  switch (kind_) {
    case Kind::Desktop:
      return FromPath(JoinPath(DesktopDirectoryRaw(), rawName));
    case Kind::Computer:
      return {};
    case Kind::FileSystem:
      if (path_.isEmpty()) return {};
      return FromPath(JoinPath(path_, rawName));
    case Kind::Location:
      // Locations are built without FromPath, which rejects NUL bytes for the file-system cases,
      // so the test is repeated here.
      if (path_.isEmpty() || rawName.contains('\0')) return {};
      return TNamespace(Kind::Location, LocationChild(path_, rawName));
  }
  return {};
}

// The first letter stores the kind: "/tmp" becomes "F/tmp". An invalid item gives an empty string,
// which FromIdentifier turns into an invalid item again.
QByteArray TNamespace::Identifier() const {
  switch (kind_) {
    case Kind::Desktop:
      return QByteArray("D");
    case Kind::Computer:
      return QByteArray("C");
    case Kind::FileSystem:
      return path_.isEmpty() ? QByteArray() : QByteArray("F") + path_;
    case Kind::Location:
      return path_.isEmpty() ? QByteArray() : QByteArray("L") + path_;
  }
  return {};
}

TNamespace TNamespace::FromIdentifier(const QByteArray& id) {
  if (id == "D") return Desktop();
  if (id == "C") return Computer();
  // The slash is tested but kept, as only the letter is cut off: "F/tmp" gives "/tmp".
  if (id.startsWith("F/")) return FromPath(id.mid(1));
  if (id.startsWith('L')) return FromUri(QByteArrayView(id).sliced(1));
  return {};
}
