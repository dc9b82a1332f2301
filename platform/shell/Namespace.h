#pragma once
// The shell namespace on Linux: the Desktop at the root (Home, Computer and
// the desktop directory's contents), Computer (the mounted volumes), and the
// file system. A file-system item is identified by its path's raw bytes, so
// that names that are not valid UTF-8 still list, open, rename and restore.
#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <optional>

// Kinds of root folder a pane can be given.
enum TRootFolder { rfDesktop, rfMyComputer, rfHome, rfFileSystem };

class TNamespace {
 public:
  enum class Kind { Desktop, Computer, FileSystem };

  TNamespace() = default;  // invalid
  static TNamespace Desktop();
  static TNamespace Computer();
  static TNamespace Home();
  // A file-system item by its raw path bytes (absolute, no trailing slash but "/").
  static TNamespace FromPath(const QByteArray& rawPath);
  static TNamespace FromPath(const QString& path);
  // Parses what a user typed: a path, "~" or "~/…", the Desktop's or Computer's
  // display name. Relative paths are not accepted.
  static std::optional<TNamespace> Parse(const QString& text);

  bool IsValid() const { return kind_ != Kind::FileSystem || !path_.isEmpty(); }
  Kind GetKind() const { return kind_; }
  bool IsDesktop() const { return kind_ == Kind::Desktop; }
  bool IsComputer() const { return kind_ == Kind::Computer; }
  bool IsFileSystem() const { return kind_ == Kind::FileSystem && !path_.isEmpty(); }

  // Raw path bytes of a file-system item; empty for virtual folders.
  const QByteArray& RawPath() const { return path_; }
  // Full path for file-system items; the desktop directory for the Desktop;
  // "" for Computer, which has no directory.
  QString GetNameForParsing() const;
  // The name shown inside its folder ("Desktop", "Computer", a file name, "/").
  QString GetNameInFolder() const;
  // The parent: the file system's parent, Computer above "/", the Desktop
  // above Computer and Home; nullopt above the Desktop.
  std::optional<TNamespace> Parent() const;
  // True for folders (virtual folders, directories, links to directories).
  bool IsFolder() const;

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

// The user's desktop directory (XDG_DESKTOP_DIR, else ~/Desktop).
QString DesktopDirectory();
// True when the path names an existing directory.
bool DirExistsW(const QString& path);
