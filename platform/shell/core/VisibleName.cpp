#include "platform/shell/core/VisibleName.h"

#include <QStringView>

bool IsHiddenCharacter(char32_t c) {
  // Joiners stay: they shape emoji, and Indic and Persian text, as meant.
  if (c == 0x200C || c == 0x200D) return false;
  switch (QChar::category(c)) {
    case QChar::Other_Control:        // C0, DEL, C1: newline, tab, escape ...
    case QChar::Other_Format:         // bidi overrides and isolates, zero-width space, BOM
    case QChar::Separator_Line:       // U+2028
    case QChar::Separator_Paragraph:  // U+2029
      return true;
    default:
      return false;
  }
}

namespace {

QString Escape(char32_t c) {
  const bool wide = c > 0xFFFF;
  return (wide ? QStringLiteral("\\U") : QStringLiteral("\\u")) +
         QString::number(uint(c), 16).toUpper().rightJustified(wide ? 8 : 4, QLatin1Char('0'));
}

int HexDigit(QChar ch) {
  const char16_t u = ch.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

// The value of `digits` hex digits at s[i], or -1.
qint64 Hex(QStringView s, qsizetype i, int digits) {
  if (i + digits > s.size()) return -1;
  qint64 v = 0;
  for (int k = 0; k < digits; ++k) {
    const int d = HexDigit(s.at(i + k));
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

namespace {

// The code point at s[i] and its length in UTF-16 units.
char32_t CodePointAt(QStringView s, qsizetype i, qsizetype* len) {
  const char16_t c = s.at(i).unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
    *len = 2;
    return QChar::surrogateToUcs4(c, s.at(i + 1).unicode());
  }
  *len = 1;
  return c;
}

// A backslash here would be read as the start of an escape (or of a
// doubled backslash) by NameFromVisible: it is shown doubled.
bool BackslashNeedsDoubling(QStringView s, qsizetype next) {
  if (next >= s.size()) return false;
  qsizetype len = 0;
  const char32_t c = CodePointAt(s, next, &len);
  return c == u'u' || c == u'U' || c == u'\\' || IsHiddenCharacter(c);
}

}  // namespace

QString VisibleName(const QString& name) {
  const QStringView s(name);
  qsizetype i = 0;
  const qsizetype n = s.size();
  // The common case, a plain name, costs one scan and no copy.
  while (i < n && !s.at(i).isSurrogate() && s.at(i) != u'\\' &&
         !IsHiddenCharacter(s.at(i).unicode()))
    ++i;
  if (i == n) return name;
  QString out = name.left(i);
  out.reserve(n + 8);
  while (i < n) {
    qsizetype len = 0;
    const char32_t c = CodePointAt(s, i, &len);
    if (IsHiddenCharacter(c))
      out += Escape(c);
    else if (c == u'\\' && BackslashNeedsDoubling(s, i + 1))
      out += QStringLiteral("\\\\");
    else
      out += s.mid(i, len);
    i += len;
  }
  return out;
}

QString NameFromVisible(const QString& visible) {
  if (!visible.contains(QLatin1Char('\\'))) return visible;
  QString out;
  out.reserve(visible.size());
  const QStringView s(visible);
  for (qsizetype i = 0; i < s.size();) {
    if (s.at(i) == u'\\' && i + 1 < s.size()) {
      const QChar next = s.at(i + 1);
      if (next == u'\\') {
        out += u'\\';
        i += 2;
        continue;
      }
      if (next == u'u' || next == u'U') {
        const int digits = next == u'u' ? 4 : 8;
        const qint64 v = Hex(s, i + 2, digits);
        if (v >= 0 && v <= 0x10FFFF && IsHiddenCharacter(char32_t(v))) {
          const char32_t c = char32_t(v);
          out += QString::fromUcs4(&c, 1);
          i += 2 + digits;
          continue;
        }
      }
    }
    out += s.at(i);
    ++i;
  }
  return out;
}

QList<char32_t> NewHiddenCharacters(const QString& original, const QString& name) {
  QList<char32_t> had, fresh;
  const auto scan = [](QStringView s, QList<char32_t>* into) {
    for (qsizetype i = 0, len = 0; i < s.size(); i += len) {
      const char32_t c = CodePointAt(s, i, &len);
      if (IsHiddenCharacter(c)) into->append(c);
    }
  };
  scan(original, &had);
  QList<char32_t> now;
  scan(name, &now);
  for (const char32_t c : now)
    if (!had.removeOne(c)) fresh.append(c);
  return fresh;
}

QString ShownInMessage(const QString& text, int most) {
  const QString shown = VisibleName(text);
  if (shown.size() <= most || most < 8) return shown;
  const qsizetype keep = (most - 1) / 2;
  QStringView head = QStringView(shown).first(keep), tail = QStringView(shown).last(keep);
  // Never half a surrogate pair at a cut.
  if (!head.isEmpty() && head.back().isHighSurrogate()) head.chop(1);
  if (!tail.isEmpty() && tail.front().isLowSurrogate()) tail = tail.sliced(1);
  return head.toString() + QStringLiteral("…") + tail.toString();
}
