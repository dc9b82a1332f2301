#pragma once
// Texts of the details columns and hints.
#include <QString>
#include <QtGlobal>

// A size in whole kilobytes, rounded up, as the Windows explorer writes it:
// "0 KB", "1 KB" for 1 to 1024 bytes, "1,234 KB".
QString FormatExplorerSize(qint64 bytes);
// A size for people: "512 bytes", "1.5 MB", "97.6 GB".
QString FormatDataSize(qint64 bytes);
// A time (ms since the epoch) in the locale's short date and time format.
QString FormatDateTime(qint64 msecsSinceEpoch);
