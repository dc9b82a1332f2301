#include "platform/shell/core/FolderFormat.h"

#include <QDateTime>
#include <QLocale>

namespace {

// The user's locale; the C locale (no locale set at all) writes numbers
// without group separators, so English stands in for it.
QLocale DisplayLocale() {
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale;
}

}  // namespace

QString FormatExplorerSize(qint64 bytes) {
  const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
  return DisplayLocale().toString(kb) + QStringLiteral(" KB");
}

QString FormatDataSize(qint64 bytes) {
  if (bytes < 0) return {};
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  // Powers of 1024 with the units the Size column uses ("KB", not "kB").
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = double(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 4) value /= 1024, ++unit;
  return DisplayLocale().toString(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString FormatDateTime(qint64 msecsSinceEpoch) {
  return DisplayLocale().toString(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch),
                                  QLocale::ShortFormat);
}
