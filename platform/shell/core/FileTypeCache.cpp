#include "platform/shell/core/FileTypeCache.h"

#include "platform/shell/core/NameOrder.h"

#include "platform/shell/jobs/Jobs.h"

#include <fnmatch.h>

#include <QCoreApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <deque>
#include <mutex>
#include <shared_mutex>

namespace {

QByteArray AsciiLower(QByteArrayView s) {
  QByteArray out(s.data(), s.size());
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return out;
}

bool HasWildcard(QByteArrayView p) {
  return p.contains('*') || p.contains('?') || p.contains('[');
}

}  // namespace

// Named rather than anonymous: FileTypes::Private holds them, and a type of
// external linkage may not hold one of internal linkage.
namespace filetypes {

struct WildcardPattern {
  QByteArray pattern;  // lower case, for fnmatch
  QByteArray prefix;   // literal text before the first wildcard
  QByteArray suffix;   // literal text after the last wildcard
};

struct Patterns {
  QSet<QByteArray> extensions;      // "*.ext" patterns, lower case
  QSet<QByteArray> caseExtensions;  // "*.C": extensions that only match in this case
  QSet<QByteArray> literalNames;    // "makefile", lower case
  std::vector<WildcardPattern> wildcards;
};

}  // namespace filetypes

using filetypes::Patterns;
using filetypes::WildcardPattern;

struct FileTypes::Private {
  std::shared_mutex mutex;
  QMimeDatabase db;  // thread-safe itself
  // Patterns, read once under `loadMutex` (not `mutex`) by the warm-up or
  // the first lookup that cannot wait, then moved in under `mutex`.
  std::mutex loadMutex;
  std::atomic<bool> loaded{false};
  std::function<void()> loadGate;  // tests only; set before any load
  QSet<QByteArray> extensions;
  QSet<QByteArray> caseExtensions;
  QSet<QByteArray> literalNames;
  std::vector<WildcardPattern> wildcards;
  // WhenLoaded callers waiting; the list is run on the application's thread.
  std::mutex waitingMutex;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
  // Cache: key -> type number; types by number.
  QHash<QByteArray, quint32> byKey;
  QHash<QString, quint32> byMimeName;
  std::deque<FileTypeInfo> types;

  void EnsureLoaded() {
    if (loaded.load(std::memory_order_acquire)) return;
    std::lock_guard load(loadMutex);
    if (loaded.load(std::memory_order_acquire)) return;
    if (loadGate) loadGate();
    Patterns p = ReadPatterns();
    {
      std::unique_lock lock(mutex);
      extensions = std::move(p.extensions);
      caseExtensions = std::move(p.caseExtensions);
      literalNames = std::move(p.literalNames);
      wildcards = std::move(p.wildcards);
    }
    loaded.store(true, std::memory_order_release);
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app, [this] { RunWaiting(); }, Qt::QueuedConnection);
    }
  }

  void RunWaiting() {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> now;
    {
      std::lock_guard lock(waitingMutex);
      now.swap(waiting);
    }
    for (auto& [context, fn] : now) {
      if (context) fn();
    }
  }

  Patterns ReadPatterns() {
    Patterns out;
    auto& extensions = out.extensions;
    auto& caseExtensions = out.caseExtensions;
    auto& literalNames = out.literalNames;
    auto& wildcards = out.wildcards;
    for (const QMimeType& t : db.allMimeTypes()) {
      for (const QString& gp : t.globPatterns()) {
        const QByteArray p = gp.toUtf8();
        if (p.startsWith("*.") && !HasWildcard(QByteArrayView(p).sliced(2))) {
          const QByteArray ext = p.mid(2);
          if (ext != AsciiLower(ext)) caseExtensions.insert(ext);
          extensions.insert(AsciiLower(ext));
        } else if (!HasWildcard(p)) {
          literalNames.insert(AsciiLower(p));
        } else {
          WildcardPattern w;
          w.pattern = AsciiLower(p);
          qsizetype first = 0;
          while (first < w.pattern.size() && !HasWildcard(w.pattern.mid(first, 1))) ++first;
          qsizetype last = w.pattern.size();
          while (last > 0 && !HasWildcard(w.pattern.mid(last - 1, 1))) --last;
          w.prefix = w.pattern.left(first);
          w.suffix = w.pattern.mid(last);
          wildcards.push_back(std::move(w));
        }
      }
    }
    return out;
  }

  // What decides the type of `name`: an extension, or the whole name when a
  // pattern other than "*.ext" may match it. Called for every item sorted
  // by type, so it works in a stack buffer.
  QByteArray KeyOf(QByteArrayView name) const {
    char buf[512];
    const qsizetype n = name.size();
    if (n >= qsizetype(sizeof buf)) return '=' + AsciiLower(name);
    for (qsizetype i = 0; i < n; ++i) {
      const char c = name[i];
      buf[i] = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
    }
    buf[n] = '\0';
    const QByteArray lower = QByteArray::fromRawData(buf, n);
    if (literalNames.contains(lower)) return '=' + QByteArray(buf, n);
    for (const WildcardPattern& w : wildcards) {
      if (!lower.startsWith(w.prefix) || !lower.endsWith(w.suffix)) continue;
      if (::fnmatch(w.pattern.constData(), buf, 0) == 0) return '=' + QByteArray(buf, n);
    }
    // The longest known extension wins: "tar.gz" over "gz".
    for (qsizetype dot = name.indexOf('.'); dot >= 0 && dot + 1 < n;
         dot = name.indexOf('.', dot + 1)) {
      const QByteArray ext = QByteArray::fromRawData(name.data() + dot + 1, n - dot - 1);
      if (!caseExtensions.isEmpty() && caseExtensions.contains(ext))
        return "cs:" + QByteArray(ext.data(), ext.size());
      const QByteArray lowerExt = QByteArray::fromRawData(buf + dot + 1, n - dot - 1);
      if (extensions.contains(lowerExt)) return QByteArray(lowerExt.data(), lowerExt.size());
    }
    return {};
  }

  quint32 AddType(const QMimeType& mime) {
    if (auto it = byMimeName.constFind(mime.name()); it != byMimeName.constEnd()) return *it;
    FileTypeInfo info;
    info.mimeName = mime.name();
    info.comment = mime.comment();
    info.iconName = mime.iconName();
    info.genericIconName = mime.genericIconName();
    types.push_back(std::move(info));
    const auto n = quint32(types.size() - 1);
    byMimeName.insert(mime.name(), n);
    return n;
  }
};

FileTypes::FileTypes() : d(new Private) {
  std::unique_lock lock(d->mutex);
  // The fixed types come first, so that their numbers are constants.
  const QMimeType link = d->db.mimeTypeForName(QStringLiteral("inode/symlink"));
  const QMimeType unknown = d->db.mimeTypeForName(QStringLiteral("application/octet-stream"));
  d->types.push_back({QStringLiteral("inode/directory"), QStringLiteral("Folder"),
                      QStringLiteral("folder"), QStringLiteral("folder")});
  d->types.push_back({QStringLiteral("inode/symlink"),
                      link.isValid() ? link.comment() : QStringLiteral("symbolic link"),
                      QStringLiteral("emblem-symbolic-link"), QStringLiteral("text-x-generic")});
  d->types.push_back({QStringLiteral("application/octet-stream"),
                      unknown.isValid() ? unknown.comment() : QStringLiteral("unknown"),
                      QStringLiteral("application-octet-stream"),
                      QStringLiteral("text-x-generic")});
  for (quint32 i = 0; i < d->types.size(); ++i) d->byMimeName.insert(d->types[i].mimeName, i);
}

FileTypes& FileTypes::Instance() {
  static FileTypes* instance = new FileTypes;  // never destroyed, see `d`
  return *instance;
}

void FileTypes::WarmUp() {
  static std::once_flag once;
  std::call_once(once, [] { StartFiniteWorker([] { Instance().TypeOfFile("warm.txt"); }); });
}

void FileTypes::SetLoadGateForTests(std::function<void()> gate) {
  Private* d = Instance().d;
  std::lock_guard load(d->loadMutex);
  d->loadGate = std::move(gate);
}

bool FileTypes::IsLoaded() {
  return Instance().d->loaded.load(std::memory_order_acquire);
}

void FileTypes::WhenLoaded(QObject* context, std::function<void()> fn) {
  Private* d = Instance().d;
  {
    std::lock_guard lock(d->waitingMutex);
    // Checked under the lock: the loader sets `loaded` before it posts the
    // run of the list, which takes the lock.
    if (!d->loaded.load(std::memory_order_acquire)) {
      d->waiting.emplace_back(context, std::move(fn));
      return;
    }
  }
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

quint32 FileTypes::TryTypeOfFile(QByteArrayView name) {
  if (!d->loaded.load(std::memory_order_acquire)) return kNotYet;
  return TypeOfFile(name);
}

quint32 FileTypes::TypeOfFile(QByteArrayView name) {
  d->EnsureLoaded();
  {
    std::shared_lock lock(d->mutex);
    const auto it = d->byKey.constFind(d->KeyOf(name));
    if (it != d->byKey.constEnd()) return *it;
  }
  std::unique_lock lock(d->mutex);
  const QByteArray key = d->KeyOf(name);
  if (auto it = d->byKey.constFind(key); it != d->byKey.constEnd()) return *it;
  quint32 type = kUnknown;
  if (!key.isEmpty()) {
    // A representative name with the same key has the same type.
    const QString probe = key.startsWith('=') ? QString::fromUtf8(name)
                          : key.startsWith("cs:")
                              ? QStringLiteral("x.") + QString::fromUtf8(key.mid(3))
                              : QStringLiteral("x.") + QString::fromUtf8(key);
    const QMimeType mime = d->db.mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    if (mime.isValid() && !mime.isDefault()) type = d->AddType(mime);
  }
  d->byKey.insert(key, type);
  return type;
}

const FileTypeInfo& FileTypes::Info(quint32 type) {
  std::shared_lock lock(d->mutex);
  return type < d->types.size() ? d->types[type] : d->types[kUnknown];
}

QByteArrayView FileExtension(QByteArrayView name) {
  const qsizetype dot = name.lastIndexOf('.');
  if (dot <= 0) return {};
  return name.sliced(dot + 1);
}

int CompareExtensions(QByteArrayView a, QByteArrayView b) {
  return CompareNames(a, b);
}
