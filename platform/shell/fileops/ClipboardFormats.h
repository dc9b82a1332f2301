#pragma once
// Files on the clipboard (and in drops) the way other Linux programs put
// them there: `text/uri-list` (file URLs, one a line), GNOME's
// `x-special/gnome-copied-files` ("copy" or "cut", then the URLs) and KDE's
// `application/x-kde-cutselection` ("1" when cut). File URLs carry the
// name's raw bytes percent-encoded, so a name that is not UTF-8 survives.
#include <QByteArray>
#include <QList>
#include <optional>

#include "platform/shell/core/FileUrl.h"

class QMimeData;

inline constexpr char kUriListMime[] = "text/uri-list";
inline constexpr char kGnomeCopiedFilesMime[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelectionMime[] = "application/x-kde-cutselection";

struct ClipboardFiles {
  QList<QByteArray> paths;  // absolute, raw bytes; a location's URI (LocationUri.h)
  bool cut = false;
};

// Puts the files on `data` in all three forms, plus plain text of the paths
// for programs that take only text.
void EncodeClipboardFiles(const ClipboardFiles& files, QMimeData* data);
// The files on `data`, from whichever form is there; nothing when it holds
// no local files. The URLs beside them that are not local files go to
// `others` when given.
std::optional<ClipboardFiles> DecodeClipboardFiles(const QMimeData* data,
                                                   QList<QByteArray>* others = nullptr);
