#pragma once
// Opening an item that is not a folder: with the desktop's default
// application for its type, through a file URL, never through a shell.
#include <QByteArray>
#include <QString>
#include <QUrl>

// The file URL of a path given by its raw bytes; bytes that are not valid
// UTF-8 stay percent-encoded, so the name survives the trip.
QUrl FileUrlFromRawPath(const QByteArray& rawPath);

// Starts the default application for the file (its type `mimeType`, or
// guessed from the name when empty). Empty when it started, else a plain
// sentence why not: no application is set, or it failed to start.
QString OpenWithDefaultApplication(const QByteArray& rawPath, const QString& mimeType = {});
