#include "platform/shell/core/NaturalCompare.h"

#include "platform/shell/core/FileName.h"

#include <QChar>
#include <array>
#include <cstring>

namespace {

constexpr std::array<unsigned char, 128> MakeFoldTable() {
  std::array<unsigned char, 128> t{};
  for (int i = 0; i < 128; ++i) t[size_t(i)] = (i >= 'A' && i <= 'Z') ? char(i + 32) : char(i);
  return t;
}
constexpr std::array<unsigned char, 128> kFold = MakeFoldTable();

inline bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Decodes one code point at s[i] (s[i] >= 0x80), case-folded; a stray byte
// becomes U+DC00 + byte, as in the file-name decoding.
char32_t FoldedCodePoint(const unsigned char* s, size_t n, size_t* i) {
  char32_t cp = 0;
  const int len = Utf8SequenceLength(s, qsizetype(n), qsizetype(*i), &cp);
  if (len == 0) return 0xDC00 + s[(*i)++];
  *i += size_t(len);
  return QChar::toCaseFolded(cp);
}

}  // namespace

void NaturalSortKey(QByteArrayView nv, unsigned char* out, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(nv.data());
  const size_t n = size_t(nv.size());
  size_t o = 0;
  const auto put = [&](unsigned char c) {
    if (o < size) out[o++] = c;
  };
  for (size_t i = 0; i < n && o < size;) {
    const unsigned char c = s[i];
    if (IsDigit(c)) {
      // A run of digits: a marker that sorts where digits sort among the
      // other characters, the count of significant digits, the digits.
      size_t si = i;
      while (si < n && s[si] == '0') ++si;
      size_t ei = si;
      while (ei < n && IsDigit(s[ei])) ++ei;
      const size_t len = ei - si;
      put('0');
      if (len >= 255) {
        // Runs this long only tie here; NaturalCompare orders them.
        while (o < size) out[o++] = 0xFF;
        return;
      }
      put((unsigned char)len);
      for (size_t k = si; k < ei; ++k) put(s[k]);
      i = ei;
      continue;
    }
    if (c < 0x80) {
      put(kFold[c]);
      ++i;
      continue;
    }
    // UTF-8 of the folded code point: memcmp of UTF-8 is code point order.
    const char32_t cp = FoldedCodePoint(s, n, &i);
    if (cp < 0x80) {
      put((unsigned char)cp);
    } else if (cp < 0x800) {
      put((unsigned char)(0xC0 | (cp >> 6)));
      put((unsigned char)(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      put((unsigned char)(0xE0 | (cp >> 12)));
      put((unsigned char)(0x80 | ((cp >> 6) & 0x3F)));
      put((unsigned char)(0x80 | (cp & 0x3F)));
    } else {
      put((unsigned char)(0xF0 | (cp >> 18)));
      put((unsigned char)(0x80 | ((cp >> 12) & 0x3F)));
      put((unsigned char)(0x80 | ((cp >> 6) & 0x3F)));
      put((unsigned char)(0x80 | (cp & 0x3F)));
    }
  }
  while (o < size) out[o++] = 0;
}

int NaturalCompare(QByteArrayView av, QByteArrayView bv) {
  const auto* a = reinterpret_cast<const unsigned char*>(av.data());
  const auto* b = reinterpret_cast<const unsigned char*>(bv.data());
  const size_t na = size_t(av.size()), nb = size_t(bv.size());
  size_t i = 0, j = 0;
  int zeroTie = 0;  // first difference in leading zeros, used only at the end
  while (i < na && j < nb) {
    const unsigned char ca = a[i], cb = b[j];
    if (IsDigit(ca) && IsDigit(cb)) {
      size_t si = i, sj = j;
      while (si < na && a[si] == '0') ++si;
      while (sj < nb && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < na && IsDigit(a[ei])) ++ei;
      while (ej < nb && IsDigit(b[ej])) ++ej;
      const size_t la = ei - si, lb = ej - sj;
      if (la != lb) return la < lb ? -1 : 1;
      if (la > 0) {
        const int c = std::memcmp(a + si, b + sj, la);
        if (c != 0) return c;
      }
      if (zeroTie == 0 && (si - i) != (sj - j)) zeroTie = (si - i) < (sj - j) ? -1 : 1;
      i = ei, j = ej;
      continue;
    }
    if (ca < 0x80 && cb < 0x80) {
      const unsigned char fa = kFold[ca], fb = kFold[cb];
      if (fa != fb) return fa < fb ? -1 : 1;
      ++i, ++j;
      continue;
    }
    const char32_t pa = ca < 0x80 ? kFold[ca] : FoldedCodePoint(a, na, &i);
    const char32_t pb = cb < 0x80 ? kFold[cb] : FoldedCodePoint(b, nb, &j);
    if (ca < 0x80) ++i;
    if (cb < 0x80) ++j;
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  return zeroTie;
}
