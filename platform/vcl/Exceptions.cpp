#include "platform/vcl/Exceptions.h"

#include <limits>

const char* Exception::what() const noexcept {
  utf8_ = message_.toUtf8();
  return utf8_.constData();
}

int StrToInt(const QString& text) {
  auto fail = [&]() -> int {
    // A damaged file can hold megabytes where a number belongs; the message
    // shows its start, enough to find it.
    constexpr qsizetype kShown = 64;
    const QString shown = text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(shown));
  };
  int i = 0;
  const int n = int(text.size());
  while (i < n && text[i] == u' ') ++i;  // leading blanks are accepted, trailing ones not
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i >= n) return fail();
  qint64 value = 0;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c < u'0' || c > u'9') return fail();
    value = value * 10 + (c.unicode() - u'0');
    if (value > qint64(std::numeric_limits<int>::max()) + 1) return fail();
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
    return fail();
  return int(value);
}
