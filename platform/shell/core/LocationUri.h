#pragma once
// Locations beyond the local disk are named by URIs ("sftp://host/dir",
// "trash:///", "archive://file%253A…/a"), which GIO lists and copies. One
// form for each: the scheme in lower case, the authority as given (an
// archive's holds the escaped URI of its file), the path's segments decoded
// and encoded again as g_filename_to_uri encodes them, no trailing slash but
// the root's. Every URI a pane shows, keeps in its history or hands to the
// one writer has this form, so that two spellings of a folder compare equal.
// Pure text: nothing here reaches GIO or the disk.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// True for "scheme://…" with a scheme other than file, http and https
// (a web page is no folder).
bool IsLocationUri(QByteArrayView text);
// The canonical form of a location URI; nothing for text that is not one,
// or whose path holds an encoded NUL byte or ".." escaping the root.
std::optional<QByteArray> CanonicalLocationUri(QByteArrayView uri);
// "sftp" of "sftp://host/a".
QByteArray LocationScheme(QByteArrayView uri);
// "sftp://host/" of "sftp://host/a/b".
QByteArray LocationRoot(QByteArrayView uri);
bool IsLocationRoot(QByteArrayView uri);
// The folder holding the item; nothing for a root.
std::optional<QByteArray> LocationParent(QByteArrayView uri);
// The item `rawName` (the name's bytes, no '/') inside the folder `uri`.
QByteArray LocationChild(QByteArrayView uri, QByteArrayView rawName);
// The raw bytes of the last segment ("" for a root).
QByteArray LocationBaseName(QByteArrayView uri);
// The name a folder shows by itself: its last segment, or for a root the
// host ("host" of sftp://user@host/) or the place it is ("Trash").
QString LocationShownName(QByteArrayView uri);
// The URI as a person reads it: escapes of the path decoded where they
// make UTF-8 text.
QString LocationShownUri(QByteArrayView uri);
// The archive URI that GVfs's archive backend opens for the local file
// `rawPath` ("archive://file%253A%252F%252F%252Ftmp%252Fa.zip/").
QByteArray ArchiveUriForPath(QByteArrayView rawPath);
// The archive URI of text as LocationShownUri shows an archive's folder
// ("archive:///tmp/a.zip/inner": the first segment with an archive's name
// ends the file's path); nothing for other text.
std::optional<QByteArray> ArchiveUriFromShown(QByteArrayView text);
// Whether a file of this name is an archive that opens as a folder.
bool IsBrowsableArchiveName(QByteArrayView rawName);
// Such a name without its archive ending ("photos.tar.gz" -> "photos");
// the name itself when it has none.
QByteArray ArchiveStem(QByteArrayView rawName);
