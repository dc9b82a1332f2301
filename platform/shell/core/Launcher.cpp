#include "platform/shell/core/Launcher.h"

#include <QDesktopServices>

QUrl FileUrlFromRawPath(const QByteArray& rawPath) {
  // Everything but the separators is percent-encoded, so that spaces, '#'
  // and '?' stay part of the name.
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + rawPath.toPercentEncoding("/"),
                           QUrl::StrictMode);
}

bool OpenWithDefaultApplication(const QByteArray& rawPath) {
  // Qt starts the desktop's opener (xdg-open) as a program with the URL as
  // its argument, or calls a handler registered for "file" URLs.
  return QDesktopServices::openUrl(FileUrlFromRawPath(rawPath));
}
