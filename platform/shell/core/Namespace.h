#pragma once
// The shell namespace on Linux: the Desktop at the root (Home, Computer and
// the desktop directory's contents), Computer (the mounted volumes), and the
// file system. A file-system item is identified by its path's raw bytes, so
// that names that are not valid UTF-8 still list, open, rename and restore.
// A location beyond the local disk (the trash, a remote folder, an archive)
// is identified by its URI in the one form of LocationUri.h.
#include <QByteArray>
#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <optional>

#include "platform/shell/core/FileName.h"

// Kinds of root folder a pane can be given.
enum TRootFolder { rfDesktop, rfMyComputer, rfHome, rfFileSystem };

class TNamespace {
 public:
  enum class Kind { Desktop, Computer, FileSystem, Location };

  TNamespace() = default;  // invalid
  static TNamespace Desktop();
  static TNamespace Computer();
  static TNamespace Home();
  // A file-system item by its raw path bytes (absolute, no trailing slash but
  // "/"); invalid for a path with a NUL byte.
  static TNamespace FromPath(const QByteArray& rawPath);
  static TNamespace FromPath(const QString& path);
  // A location by its URI (any scheme GIO may know but file:); invalid for
  // text that is not such a URI.
  static TNamespace FromUri(QByteArrayView uri);
  // A local path (raw bytes, starting with '/') or a location URI, as the
  // one writer and the clipboard carry them.
  static TNamespace FromPathOrUri(const QByteArray& pathOrUri);
  // Parses what a user typed: a path, "~" or "~/…", the Desktop's or Computer's
  // display name, a location URI ("sftp://host/dir", "trash:///"). Relative
  // paths and paths with a NUL byte (also "%00" in a URL) are not accepted.
  static std::optional<TNamespace> Parse(const QString& text);

  bool IsValid() const {
    return (kind_ != Kind::FileSystem && kind_ != Kind::Location) || !path_.isEmpty();
  }
  Kind GetKind() const { return kind_; }
  bool IsDesktop() const { return kind_ == Kind::Desktop; }
  bool IsComputer() const { return kind_ == Kind::Computer; }
  bool IsFileSystem() const { return kind_ == Kind::FileSystem && !path_.isEmpty(); }
  bool IsLocation() const { return kind_ == Kind::Location && !path_.isEmpty(); }

  // Raw path bytes of a file-system item, the URI of a location; empty for
  // virtual folders.
  const QByteArray& RawPath() const { return path_; }
  // The URI of a location; empty for the others.
  QByteArray Uri() const { return kind_ == Kind::Location ? path_ : QByteArray(); }
  // Full path for file-system items; the desktop directory for the Desktop;
  // the URI of a location; "" for Computer, which has no directory.
  QString GetNameForParsing() const;
  // The name shown inside its folder ("Desktop", "Computer", a file name, "/").
  QString GetNameInFolder() const;
  // The parent: the file system's parent (also for Home), Computer above
  // "/" and above a location's root, the Desktop above Computer; nullopt
  // above the Desktop.
  std::optional<TNamespace> Parent() const;
  // True for folders (virtual folders, directories, links to directories,
  // locations, which are not looked at).
  bool IsFolder() const;
  // The item `rawName` inside this folder: a file-system item below a
  // directory or below the Desktop's directory, a location below a
  // location; invalid for Computer.
  TNamespace Child(const QByteArray& rawName) const;

  // A byte string that FromIdentifier turns back into the same item (kept in
  // view snapshots; raw path bytes survive).
  QByteArray Identifier() const;
  static TNamespace FromIdentifier(const QByteArray& id);

  friend bool operator==(const TNamespace& a, const TNamespace& b) {
    return a.kind_ == b.kind_ && a.path_ == b.path_;
  }
  friend bool operator!=(const TNamespace& a, const TNamespace& b) { return !(a == b); }

 private:
  TNamespace(Kind k, QByteArray p) : kind_(k), path_(std::move(p)) {}
  Kind kind_ = Kind::FileSystem;
  QByteArray path_;
};
Q_DECLARE_METATYPE(TNamespace)

inline size_t qHash(const TNamespace& n, size_t seed = 0) {
  return qHashMulti(seed, int(n.GetKind()), n.RawPath());
}

// The user's desktop directory (XDG_DESKTOP_DIR, else ~/Desktop), whether
// or not it exists; the raw form keeps bytes that are not UTF-8.
QString DesktopDirectory();
QByteArray DesktopDirectoryRaw();
// A folder named in the user's user-dirs.dirs ("XDG_TEMPLATES_DIR" ...),
// "" when the file does not name it. Reads the file: not on the GUI thread.
QByteArray UserDirectoryRaw(QByteArrayView key);
// The folder `key` names in the text of a user-dirs.dirs ("$HOME" taken as
// `home`); empty when it names none, or not an absolute path.
QByteArray UserDirsValue(QByteArrayView content, QByteArrayView key, const QByteArray& home);
// The user's home directory ($HOME, else the password database).
QByteArray HomeDirectoryRaw();
// True when the path names an existing directory.
bool DirExistsW(const QString& path);
