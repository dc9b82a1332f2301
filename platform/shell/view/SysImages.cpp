/*
 * Hands out indexes into one shared list of small icons, adding an icon the first time it is asked
 * for. Lookups by theme name and by file type share one hash from key to index, so a repeated
 * request returns the index found before. The indexes hold only while nobody removes or reorders
 * entries through the pointer SmallSysImages returns.
 */
#include "platform/shell/view/SysImages.h"

#include <QHash>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/IconProvider.h"

namespace {

struct SysImages {
  TImageList list;
  QHash<QString, int> byName;
};

SysImages& Images() {
  static SysImages images;
  return images;
}

QIcon ThemedIcon(const QString& name, const QString& fallback) {
  QIcon icon = QIcon::fromTheme(name);
  if (icon.isNull() && !fallback.isEmpty()) icon = QIcon::fromTheme(fallback);
  return icon;
}

}  // namespace

TImageList* SmallSysImages() {
  return &Images().list;
}

int SystemImageIndexOf(const QString& iconName) {
  SysImages& s = Images();
  auto it = s.byName.find(iconName);
  if (it != s.byName.end()) return *it;
  const int index = s.list.Add(ThemedIcon(iconName, QStringLiteral("text-x-generic")));
  s.byName.insert(iconName, index);
  return index;
}

int DefaultSystemImageIndex(TDefaultFolderIcon icon) {
  switch (icon) {
    case diNormalFolder:
      return SystemImageIndexOf(QStringLiteral("folder"));
    case diOpenFolder:
      return SystemImageIndexOf(QStringLiteral("folder-open"));
    case diShortCut:
    case diLink:
      return SystemImageIndexOf(QStringLiteral("emblem-symbolic-link"));
    case diUnknownFile:
      return SystemImageIndexOf(QStringLiteral("text-x-generic"));
  }
  return -1;
}

int SystemImageIndexOfType(quint32 fileType) {
  SysImages& s = Images();
  // The prefix keeps MIME names apart from plain icon names in the shared hash; types with the
  // same MIME name share one entry.
  const QString key = QStringLiteral("type:") + FileTypes::Instance().Info(fileType).mimeName;
  auto it = s.byName.find(key);
  if (it != s.byName.end()) return *it;
  const int index = s.list.Add(FileTypeIcon(fileType));
  s.byName.insert(key, index);
  return index;
}
