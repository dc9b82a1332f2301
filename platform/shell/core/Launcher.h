#pragma once
// Opening an item that is not a folder: with the desktop's default
// application for its type, through a file URL, never through a shell.
#include <QByteArray>
#include <QUrl>

// The file URL of a path given by its raw bytes; bytes that are not valid
// UTF-8 stay percent-encoded, so the name survives the trip.
QUrl FileUrlFromRawPath(const QByteArray& rawPath);

// Asks the desktop to open the file; false when nothing could be started.
bool OpenWithDefaultApplication(const QByteArray& rawPath);
