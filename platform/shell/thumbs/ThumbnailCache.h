#pragma once
// The freedesktop thumbnail cache, shared with other file managers:
// $XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/<md5 of the
// file's URI>.png, each PNG carrying the text keys Thumb::URI and
// Thumb::MTime (and mostly Thumb::Size). The URI is the file's
// PathToFileUrl (core/FileUrl.h), GLib's form, so that other programs find
// the same thumbnail. The keys are written as plain tEXt chunks, the form
// GLib checks (it reads no compressed ones); compressed ones are read too.
// A thumbnail is valid only while they match the file. Failed attempts are
// remembered under fail/hexapane-<version>/ so that a broken file is not
// decoded again until it changes. The cache's folders are the user's
// alone (0700), also when another program made them wider. Safe to use
// from any thread (plain functions).
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

namespace thumbcache {

enum class Flavor { Normal, Large, XLarge, XXLarge };

// Edge of a flavor's thumbnails: 128 (normal), 256 (large), 512 (x-large)
// or 1024 (xx-large), the last two for screens of 3 and 4 times the
// pixels.
int Edge(Flavor f);
// The smallest flavor that holds `edge` pixels without upscaling.
Flavor FlavorFor(int edge);

// $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails when unset), no trailing slash.
QByteArray Root();
// Where the thumbnail of `uri` lives in a flavor, and its failure marker.
QByteArray ThumbPath(const QByteArray& uri, Flavor f);
QByteArray FailPath(const QByteArray& uri);
// True for files inside the cache itself (never thumbnailed into it).
bool IsInsideCache(const QByteArray& rawPath);

// Reads a cached thumbnail; null unless its Thumb::URI is `uri`, its
// Thumb::MTime is `mtime` (seconds) and its Thumb::Size, when it has one,
// is `fileSize` (bytes; -1 when not known): a thumbnail whose size differs
// is of an older content with the same time.
QImage Read(const QByteArray& uri, qint64 mtime, qint64 fileSize, Flavor f);
// True when a failure marker for this file at this mtime exists.
bool HasFailure(const QByteArray& uri, qint64 mtime);

// Writes a thumbnail atomically (temporary file, then rename) with mode
// 0600, carrying the URI, the mtime, the file size and, when known, the
// original dimensions, as tEXt chunks. False when it could not be written.
bool Write(const QImage& thumb, const QByteArray& uri, qint64 mtime, qint64 fileSize,
           QSize original, Flavor f);
bool WriteFailure(const QByteArray& uri, qint64 mtime);

// `png` with `keys` as tEXt chunks right after its header (Latin-1 text).
QByteArray WithTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& keys);

}  // namespace thumbcache
