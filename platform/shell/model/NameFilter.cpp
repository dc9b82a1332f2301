/*
 * Decides whether a file name passes the filter text. The constructor picks the kind of match and
 * prepares the text once. Matches then compares raw bytes directly when text and name are both
 * plain ASCII; otherwise it usually decodes the name and hands it to MatchesShown. Both routes
 * have to give the same answer for a name, so a change to one needs its counterpart in the other.
 */
#include "platform/shell/model/NameFilter.h"

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A name of printable ASCII shows as its bytes (no escapes, no decoding).
bool IsPlainAscii(QByteArrayView name) {
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '\\') return false;
  }
  return true;
}

// `*` any run, `?` one character; the whole of `s`. Iterative with one
// backtrack point: linear in practice, never exponential.
template <class Ch, class Eq>
bool WildcardMatch(const Ch* p, qsizetype pn, const Ch* s, qsizetype sn, Eq eq) {
  qsizetype pi = 0, si = 0, starP = -1, starS = 0;
  while (si < sn) {
    // Tested before the literal comparison, or a * in the name would use up the pattern's star as
    // an ordinary character.
    if (pi < pn && p[pi] == Ch('*')) {
      starP = pi++;
      starS = si;
    } else if (pi < pn && (p[pi] == Ch('?') || eq(p[pi], s[si]))) {
      ++pi;
      ++si;
    } else if (starP >= 0) {
      // The latest star takes one more character and the pattern resumes behind it. With *.jpg on
      // a.b.jpg, the first dot matches, j fails on b, and the star grows until the second dot
      // fits.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < pn && p[pi] == Ch('*')) ++pi;
  return pi == pn;
}

}  // namespace

NameFilter::NameFilter(Options options) : options_(std::move(options)) {
  const QString& text = options_.text;
  if (text.isEmpty()) return;
  if (options_.syntax == Syntax::RegularExpression) {
    regex_.setPattern(text);
    regex_.setPatternOptions(options_.caseSensitive ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
    if (!regex_.isValid()) {
      // kind_ is still All here, which is what lets every name through.
      error_ = regex_.errorString();
      return;
    }
    regex_.optimize();
    kind_ = Kind::Regex;
    return;
  }
  kind_ = text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')) ? Kind::Wildcard
                                                                             : Kind::Substring;
  folded_ = options_.caseSensitive ? text : text.toCaseFolded();
  // Judged after folding: with case ignored, a typed Kelvin sign has become k and counts as ASCII.
  asciiOnly_ = true;
  for (const QChar c : folded_)
    if (c.unicode() >= 0x80) asciiOnly_ = false;
  if (asciiOnly_) asciiText_ = folded_.toLatin1();
}

bool NameFilter::MatchesAscii(QByteArrayView name) const {
  const bool fold = !options_.caseSensitive;
  // Only the name's character is lowered, since the constructor has already folded asciiText_.
  const auto eq = [fold](char p, char s) { return p == (fold ? AsciiLower(s) : s); };
  if (kind_ == Kind::Wildcard)
    return WildcardMatch(asciiText_.constData(), asciiText_.size(), name.data(), name.size(), eq);
  const qsizetype n = asciiText_.size();
  if (n > name.size()) return false;
  const char* t = asciiText_.constData();
  for (qsizetype i = 0; i + n <= name.size(); ++i) {
    qsizetype k = 0;
    while (k < n && eq(t[k], name[i + k])) ++k;
    if (k == n) return true;
  }
  return false;
}

bool NameFilter::Matches(QByteArrayView rawName) const {
  if (kind_ == Kind::All) return true;
  if (kind_ != Kind::Regex && IsPlainAscii(rawName)) {
    // An ASCII name holds no character that folds to a non-ASCII one.
    if (asciiOnly_) return MatchesAscii(rawName);
    // The text holds a non-ASCII character, which this name cannot contain.
    if (kind_ == Kind::Substring) return false;
  }
  return MatchesShown(VisibleName(DecodeFileName(rawName)));
}

bool NameFilter::MatchesShown(const QString& shown) const {
  switch (kind_) {
    case Kind::All:
      return true;
    case Kind::Regex:
      return regex_.match(shown).hasMatch();
    case Kind::Substring:
      return shown.contains(folded_,
                            options_.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    case Kind::Wildcard: {
      // WildcardMatch compares exactly, so the name needs the same folding as the pattern;
      // contains above takes the case rule as an argument.
      const QString s = options_.caseSensitive ? shown : shown.toCaseFolded();
      return WildcardMatch(folded_.constData(), folded_.size(), s.constData(), s.size(),
                           [](QChar a, QChar b) { return a == b; });
    }
  }
  return false;
}
