#pragma once
// file:// URLs of local paths, made from the path's raw bytes and read back
// into them, so that a name that is not UTF-8 survives the trip. The one
// encoding is GLib's (g_filename_to_uri): letters, digits and
// !$&'()*+,-./:=@_~ stay as they are, every other byte becomes %XX. It is
// what other programs put in uri-lists and what the freedesktop thumbnail
// cache hashes, so the clipboard, drags, launching and the cache share it.
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// "file:///a/b%20c" for "/a/b c". `rawPath` is absolute.
QByteArray PathToFileUrl(QByteArrayView rawPath);
// The raw path of a file URL: "file:///x", "file://localhost/x" or
// "file:/x", the scheme in any case. Nothing for other schemes, other hosts,
// relative paths and an encoded NUL byte. A query or fragment is not part
// of the path ('?' and '#' in a name arrive encoded).
std::optional<QByteArray> FileUrlToPath(QByteArrayView url);
