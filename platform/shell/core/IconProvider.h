#pragma once
// Item icons from the freedesktop icon theme, cached per name and per file
// type. GUI thread only (QIcon).
#include <QIcon>
#include <QString>

// Makes themed icons show where no desktop names a theme (a bare X server,
// the offscreen platform): Adwaita, from the Debian package
// adwaita-icon-theme, becomes the theme, or the fallback theme when the
// desktop's own theme is missing icons.
void EnsureIconTheme();

// The themed icon `name`, else `fallback`; cached.
QIcon ThemeIcon(const QString& name, const QString& fallback);
// The icon of a FileTypes type number.
QIcon FileTypeIcon(quint32 type);
