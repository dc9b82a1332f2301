#pragma once
// The GTK bookmarks file (~/.config/gtk-3.0/bookmarks, under
// $XDG_CONFIG_HOME when set), which Nautilus, Thunar, pcmanfm and the file
// dialogs share: one bookmark a line, a URI and, after a space, a label of
// its own. Hexapane reads it and adds and removes its lines, keeping every
// other line as it was.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/shell/core/Namespace.h"

struct Bookmark {
  QByteArray uri;  // file:///… for a local folder, else a location's URI
  QString label;   // empty: the folder's own name
  TNamespace Folder() const;
  QString ShownName() const;
};

QByteArray BookmarksFilePath();
QList<Bookmark> ParseBookmarks(const QByteArray& text);
// The URI a bookmark of `folder` has (file URI for local folders).
QByteArray BookmarkUriOf(const TNamespace& folder);
// `text` with a line for `folder` added at the end (unless one is there),
// or with every line for it taken out.
QByteArray WithBookmark(const QByteArray& text, const TNamespace& folder);
QByteArray WithoutBookmark(const QByteArray& text, const TNamespace& folder);

// File I/O, on a worker: reads the file (empty when there is none), and
// writes it whole through a temporary beside it. 0 or an errno value.
QByteArray ReadBookmarksFile();
int WriteBookmarksFile(const QByteArray& text);
