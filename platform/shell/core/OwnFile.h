#pragma once
// Reading a small file the program reads on its own account (its settings,
// a folder's .hidden, a trash's .trashinfo, template descriptions,
// thumbnailers, user-dirs.dirs): never blocking on a FIFO or a device, never
// following a symbolic link at the last component, only a regular file, and
// never more than it may hold. Raw paths; any thread.
#include <QByteArray>
#include <optional>

// The file's bytes, or nothing when it is missing, not a regular file, a
// symbolic link (unless `followLink`), unreadable, or larger than
// `maxBytes` (then `*tooLarge` is set, when given).
std::optional<QByteArray> ReadOwnFile(const QByteArray& path, qsizetype maxBytes,
                                      bool followLink = false, bool* tooLarge = nullptr);
