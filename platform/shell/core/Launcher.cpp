#include "platform/shell/core/Launcher.h"

#include "platform/shell/core/Applications.h"
#include "platform/shell/core/FileUrl.h"

QUrl FileUrlFromRawPath(const QByteArray& rawPath) {
  return QUrl::fromEncoded(PathToFileUrl(rawPath), QUrl::StrictMode);
}

QString OpenWithDefaultApplication(const QByteArray& rawPath, const QString& mimeType) {
  // Through GIO rather than xdg-open: its launch reports an application
  // that is missing or fails to start, which a detached opener cannot.
  return LaunchDefaultApplication(rawPath, mimeType);
}
