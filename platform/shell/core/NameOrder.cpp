#include "platform/shell/core/NameOrder.h"

#include <unicode/ucol.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/NaturalCompare.h"

namespace {

std::mutex g_mutex;
std::string g_locale;  // ICU locale id, "" for code point order
bool g_set = false;
std::atomic<int> g_generation{0};

std::string IcuLocaleOf(const QLocale& locale) {
  if (locale.language() == QLocale::C) return {};
  return locale.name().toStdString();  // "de_DE"
}

// A thread's collator for the current locale; null for code point order.
struct ThreadCollator {
  int generation = -1;
  UCollator* collator = nullptr;
  ~ThreadCollator() {
    if (collator) ucol_close(collator);
  }
  UCollator* Get() {
    const int gen = g_generation.load(std::memory_order_acquire);
    if (gen == generation) return collator;
    std::string id;
    {
      std::lock_guard lock(g_mutex);
      if (!g_set) {
        g_locale = IcuLocaleOf(QLocale());
        g_set = true;
      }
      id = g_locale;
    }
    if (collator) ucol_close(collator), collator = nullptr;
    generation = gen;
    if (id.empty()) return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(id.c_str(), &err);
    // Secondary strength: accents count, case does not.
    ucol_setAttribute(c, UCOL_STRENGTH, UCOL_SECONDARY, &err);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &err);
    if (U_FAILURE(err)) {
      if (c) ucol_close(c);
      return nullptr;  // no collation data: code point order still works
    }
    collator = c;
    return collator;
  }
};

UCollator* Collator() {
  thread_local ThreadCollator t;
  return t.Get();
}

// UTF-16 of a raw name, decoded as the file-name decoding does (a stray
// byte becomes a lone surrogate), so that every name has a stable key.
class Utf16Name {
 public:
  explicit Utf16Name(QByteArrayView raw) {
    const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
    const qsizetype n = raw.size();
    UChar* out = Reserve(size_t(n));  // UTF-16 never needs more units than UTF-8 bytes
    qsizetype i = 0;
    size_t o = 0;
    while (i < n) {
      if (s[i] < 0x80) {
        out[o++] = s[i++];
        continue;
      }
      char32_t cp = 0;
      const int len = Utf8SequenceLength(s, n, i, &cp);
      if (len == 0) {
        out[o++] = UChar(0xDC00 + s[i++]);
        continue;
      }
      i += len;
      if (cp >= 0x10000) {
        out[o++] = UChar(0xD800 + ((cp - 0x10000) >> 10));
        out[o++] = UChar(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out[o++] = UChar(cp);
      }
    }
    size_ = int32_t(o);
  }
  const UChar* data() const { return data_; }
  int32_t size() const { return size_; }

 private:
  UChar* Reserve(size_t n) {
    if (n <= sizeof(local_) / sizeof(local_[0])) return data_ = local_;
    heap_.resize(n);
    return data_ = heap_.data();
  }
  UChar local_[256];
  std::vector<UChar> heap_;
  UChar* data_ = local_;
  int32_t size_ = 0;
};

}  // namespace

void SetNameOrderLocale(const QLocale& locale) {
  std::lock_guard lock(g_mutex);
  g_locale = IcuLocaleOf(locale);
  g_set = true;
  g_generation.fetch_add(1, std::memory_order_release);
}

QString NameOrderLocaleName() {
  if (!Collator()) return QStringLiteral("C");
  std::lock_guard lock(g_mutex);
  return QString::fromStdString(g_locale);
}

int CompareNames(QByteArrayView a, QByteArrayView b) {
  if (UCollator* c = Collator()) {
    const Utf16Name ua(a), ub(b);
    const UCollationResult r = ucol_strcoll(c, ua.data(), ua.size(), ub.data(), ub.size());
    if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  return NaturalCompare(a, b);
}

void NameSortKey(QByteArrayView name, unsigned char* out, size_t size) {
  UCollator* c = Collator();
  if (!c) {
    NaturalSortKey(name, out, size);
    return;
  }
  const Utf16Name u(name);
  // ICU fills a short buffer with the key's prefix and returns the full length.
  const int32_t len = ucol_getSortKey(c, u.data(), u.size(), out, int32_t(size));
  for (size_t i = size_t(std::max(0, len)); i < size; ++i) out[i] = 0;
}

bool NameStartsWith(QStringView name, QStringView text) {
  if (text.size() > name.size()) return false;
  const QStringView head = name.left(text.size());
  if (UCollator* c = Collator()) {
    return ucol_strcoll(c, reinterpret_cast<const UChar*>(head.utf16()), int32_t(head.size()),
                        reinterpret_cast<const UChar*>(text.utf16()),
                        int32_t(text.size())) == UCOL_EQUAL;
  }
  return head.compare(text, Qt::CaseInsensitive) == 0;
}
