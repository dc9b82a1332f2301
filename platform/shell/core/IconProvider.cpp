/*
 * Turns icon names and file type numbers into themed icons. FileTypeIcon takes a type's two icon
 * names from FileTypes and hands them to ThemeIcon, which runs EnsureIconTheme before it asks Qt
 * for a name it has not cached. Both functions keep their own static table without a lock, so
 * calls must stay on one thread.
 */
#include "platform/shell/core/IconProvider.h"

#include <QDir>
#include <QHash>
#include <QImageReader>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/jobs/Jobs.h"

namespace {
const QString kTheme = QStringLiteral("Adwaita");
}

void EnsureIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  // Platforms without a desktop (offscreen) search only Qt's resources:
  // add the freedesktop icon directories.
  QStringList paths = QIcon::themeSearchPaths();
  QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
  QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  wanted << dataHome + QStringLiteral("/icons");
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    wanted << d + QStringLiteral("/icons");
  }
  bool changed = false;
  for (const QString& p : wanted) {
    // Appended at the end, so directories Qt already searches keep precedence; a directory that
    // does not exist is left out and does not count as a change.
    if (!paths.contains(p) && QDir(p).exists()) paths << p, changed = true;
  }
  if (changed) QIcon::setThemeSearchPaths(paths);
  // The first icon read loads every image format plugin; a worker loads them
  // now, while the first listing runs, instead of the first paint.
  StartFiniteWorker([] { QImageReader::supportedImageFormats(); });
  const QString theme = QIcon::themeName();
  // hicolor is only the base theme that other themes fall back on, so it is treated like no theme
  // at all.
  if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
    QIcon::setThemeName(kTheme);
  } else if (QIcon::fallbackThemeName().isEmpty() ||
             QIcon::fallbackThemeName() == QLatin1String("hicolor")) {
    QIcon::setFallbackThemeName(kTheme);
  }
}

QIcon ThemeIcon(const QString& name, const QString& fallback) {
  static QHash<QString, QIcon> cache;
  // The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise share a
  // key.
  const QString key = name + QLatin1Char('\n') + fallback;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  EnsureIconTheme();
  QIcon icon = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
  if (icon.isNull() && !fallback.isEmpty()) icon = QIcon::fromTheme(fallback);
  // A null icon is stored as well, so a pair that neither lookup finds is not searched for again.
  cache.insert(key, icon);
  return icon;
}

QIcon FileTypeIcon(quint32 type) {
  static QHash<quint32, QIcon> cache;
  if (auto it = cache.constFind(type); it != cache.constEnd()) return *it;
  const FileTypeInfo& info = FileTypes::Instance().Info(type);
  QIcon icon;
  if (type == FileTypes::kFolder) {
    icon = ThemeIcon(QStringLiteral("folder"), QStringLiteral("inode-directory"));
  } else {
    icon = ThemeIcon(info.iconName, info.genericIconName);
    if (icon.isNull()) icon = ThemeIcon(QStringLiteral("text-x-generic"), {});
  }
  cache.insert(type, icon);
  return icon;
}
