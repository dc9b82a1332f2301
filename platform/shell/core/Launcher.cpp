#include "platform/shell/core/Launcher.h"

#include "platform/shell/core/Applications.h"

QUrl FileUrlFromRawPath(const QByteArray& rawPath) {
  // Everything but the separators is percent-encoded, so that spaces, '#'
  // and '?' stay part of the name.
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + rawPath.toPercentEncoding("/"),
                           QUrl::StrictMode);
}

QString OpenWithDefaultApplication(const QByteArray& rawPath, const QString& mimeType) {
  // Through GIO rather than xdg-open: its launch reports an application
  // that is missing or fails to start, which a detached opener cannot.
  return LaunchDefaultApplication(rawPath, mimeType);
}
