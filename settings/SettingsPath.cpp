/*
 * Resolves the settings path: a non-empty settingsFileName_ wins, otherwise SettingsFileFor works
 * it out from the running executable's path.
 */
#include "settings/SettingsPath.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "mainwindow/MainImpl.h"

QString IniBesideExecutable(const QString& exePath) {
  const qsizetype dot = exePath.lastIndexOf(u'.');
  const qsizetype slash = exePath.lastIndexOf(u'/');
  // "/opt/run.bin" gives "/opt/run.ini". In "/opt/app.v2/run" the last dot belongs to the folder,
  // so ".ini" is appended instead.
  if (dot > slash) return exePath.left(dot) + QStringLiteral(".ini");
  return exePath + QStringLiteral(".ini");
}

QString SettingsFileFor(const QString& exePath) {
  const QString beside = IniBesideExecutable(exePath);
  const QFileInfo info(beside);
  if (info.exists() || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) == 0)
    return beside;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/hexapane/hexapane.ini");
}

QString TMain::SettingsFileName() const {
  if (!settingsFileName_.isEmpty()) return settingsFileName_;
  return SettingsFileFor(QCoreApplication::applicationFilePath());
}
