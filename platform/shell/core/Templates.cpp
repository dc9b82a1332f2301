#include "platform/shell/core/Templates.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "platform/shell/core/DesktopEntry.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/NaturalCompare.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

// A description file larger than this is not a template description.
constexpr qsizetype kMostDescriptionBytes = 64 * 1024;

// A folder that can't be opened gives an empty list, and a cancelled read gives a partial one. The
// caller can't tell these from a complete listing, which is why Rescan drops the result once the
// flag is set.
QList<QByteArray> EntriesOf(const QByteArray& dir, const std::atomic<bool>& cancelled) {
  QList<QByteArray> names;
  DIR* d = ::opendir(dir.constData());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    if (cancelled.load()) break;
    const QByteArray name(e->d_name);
    if (name.startsWith('.') || name.endsWith('~')) continue;  // hidden, backups
    names << name;
  }
  ::closedir(d);
  // Directory order is arbitrary: read in name order so that ties between
  // equal captions always resolve the same way.
  std::sort(names.begin(), names.end(),
            [](const QByteArray& a, const QByteArray& b) { return a < b; });
  return names;
}

bool IsRegularFile(const QByteArray& path) {
  struct stat st {};
  return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// "Document.odt" gives "Document" and ".odt"; "Makefile" gives itself and "".
void SplitName(const QString& name, QString* base, QString* extension) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // -1 means no dot and 0 a leading one, so ".profile" stays whole. Only the last dot splits:
  // "a.tar.gz" gives "a.tar" and ".gz".
  if (dot <= 0) {
    *base = name;
    extension->clear();
  } else {
    *base = name.left(dot);
    *extension = name.mid(dot);
  }
}

TTemplateInfo FileTemplate(const QString& caption, const QString& extension,
                           const QByteArray& source, const QString& iconName) {
  TTemplateInfo t;
  t.kind = TTemplateInfo::CopyOfFile;
  t.caption = caption;
  t.extension = extension;
  t.source = source;
  t.iconName = iconName;
  // The type follows from the name, not from the source's content. TypeOfFile may wait for the
  // type database, so this belongs on the worker.
  t.fileType = FileTypes::Instance().TypeOfFile(EncodeFileName(caption + extension));
  return t;
}

// One [Desktop Entry] of a template description, or nothing when it offers
// no local file to copy (a link to a web address, a folder, a hidden entry).
std::optional<TTemplateInfo> DescriptionTemplate(const QByteArray& dir, const QByteArray& file) {
  const std::optional<DesktopEntry> entry =
      DesktopEntry::Read(JoinPath(dir, file), "Desktop Entry", kMostDescriptionBytes);
  if (!entry) return std::nullopt;
  QString name = entry->Value(QStringLiteral("Name"));
  const QString url = entry->Value(QStringLiteral("URL"));
  const QString icon = entry->Value(QStringLiteral("Icon"));
  const QString type = entry->Value(QStringLiteral("Type"));
  const bool hidden =
      entry->Bool(QStringLiteral("Hidden")) || entry->Bool(QStringLiteral("NoDisplay"));
  if (hidden || name.isEmpty() || url.isEmpty() ||
      (!type.isEmpty() && type != QLatin1String("Link")))
    return std::nullopt;
  QByteArray source;
  if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    const std::optional<QByteArray> path = FileUrlToPath(EncodeFileName(url));
    if (!path) return std::nullopt;
    source = *path;
  } else if (url.contains(QLatin1String("://"))) {
    return std::nullopt;  // not a local file
  } else {
    source = url.startsWith(u'/') ? EncodeFileName(url) : JoinPath(dir, EncodeFileName(url));
  }
  source = CleanPath(source);
  if (source.isEmpty() || !IsRegularFile(source)) return std::nullopt;
  // Names like "Text File..." ask for a name in other programs; here the
  // name is edited in place, so the ellipsis would only mislead.
  for (const QString& dots : {QStringLiteral("..."), QStringLiteral("\u2026")}) {
    if (name.endsWith(dots)) name.chop(dots.size());
  }
  name = name.trimmed();
  if (name.isEmpty()) return std::nullopt;
  QString base, extension;
  SplitName(DecodeFileName(BaseName(source)), &base, &extension);
  return FileTemplate(name, extension, source, icon);
}

}  // namespace

TTemplateSources DefaultTemplateSources() {
  TTemplateSources s;
  const QByteArray home = HomeDirectoryRaw();
  QByteArray folder = UserDirectoryRaw("XDG_TEMPLATES_DIR");
  if (folder.isEmpty()) folder = JoinPath(home, "Templates");
  // Pointing the templates folder at the home folder is the usual way to
  // switch templates off; every file of the home folder is no template.
  if (folder != home) s.userFolder = folder;
  QByteArray dataHome = CleanPath(qgetenv("XDG_DATA_HOME"));
  if (dataHome.isEmpty()) dataHome = JoinPath(home, ".local/share");
  s.descriptionDirs << JoinPath(dataHome, "templates");
  QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = "/usr/local/share:/usr/share";
  for (const QByteArray& d : dataDirs.split(':')) {
    const QByteArray dir = CleanPath(d);
    if (dir.isEmpty()) continue;
    const QByteArray templates = JoinPath(dir, "templates");
    if (!s.descriptionDirs.contains(templates)) s.descriptionDirs << templates;
  }
  return s;
}

QList<TTemplateInfo> BuiltInTemplates(bool waitForTypes) {
  TTemplateInfo text;
  text.kind = TTemplateInfo::Empty;
  text.caption = QStringLiteral("Text Document");
  text.extension = QStringLiteral(".txt");
  FileTypes& types = FileTypes::Instance();
  const QByteArrayView name = "New Text Document.txt";
  text.fileType = waitForTypes ? types.TypeOfFile(name) : types.TryTypeOfFile(name);
  if (text.fileType == FileTypes::kNotYet) text.fileType = FileTypes::kUnknown;
  return {text};
}

QList<TTemplateInfo> ScanTemplates(const TTemplateSources& sources,
                                   const std::atomic<bool>& cancelled) {
  QList<TTemplateInfo> found;
  if (!sources.userFolder.isEmpty()) {
    for (const QByteArray& name : EntriesOf(sources.userFolder, cancelled)) {
      const QByteArray path = JoinPath(sources.userFolder, name);
      if (!IsRegularFile(path)) continue;
      QString base, extension;
      SplitName(DecodeFileName(name), &base, &extension);
      found << FileTemplate(base, extension, path, QString());
    }
  }
  for (const QByteArray& dir : sources.descriptionDirs) {
    for (const QByteArray& name : EntriesOf(dir, cancelled)) {
      if (!name.endsWith(".desktop")) continue;
      if (auto t = DescriptionTemplate(dir, name)) found << *t;
    }
  }
  found << BuiltInTemplates();
  // Stable, so equal captions keep the order of appending above, which is the precedence of the
  // sources; a plain sort could mix them.
  std::stable_sort(found.begin(), found.end(), [](const TTemplateInfo& a, const TTemplateInfo& b) {
    return NaturalCompare(a.caption.toUtf8(), b.caption.toUtf8()) < 0;
  });
  return found;
}

// ---- catalog

TTemplateCatalog& TTemplateCatalog::Instance() {
  // Lives with the application object, so that no scan result arrives at a
  // catalog destroyed during static destruction.
  static QPointer<TTemplateCatalog> instance;
  // QPointer turns null when the application deletes the catalog, so a later call makes a new one
  // instead of returning a dangling reference.
  if (!instance) {
    instance = new TTemplateCatalog;
    instance->setParent(QCoreApplication::instance());
    instance->Rescan();
  }
  return *instance;
}

TTemplateCatalog::TTemplateCatalog()
    : templates_(BuiltInTemplates(false)), channel_(MakeChannel(this)), cancel_(NewCancelFlag()) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
              if (state == Qt::ApplicationActive) Rescan();
            });
  }
}

// The flag is set first, so a running scan can stop early and skip its post. Nothing here waits
// for the worker.
TTemplateCatalog::~TTemplateCatalog() {
  cancel_->store(true);
  channel_->Close();
}

void TTemplateCatalog::Rescan() {
  if (running_) {
    again_ = true;
    return;
  }
  running_ = true;
  StartWorker([channel = channel_, cancel = cancel_] {
    // The sources are read here too: user-dirs.dirs is a file in the home folder.
    TTemplateSources sources = DefaultTemplateSources();
    auto result = std::make_shared<const QList<TTemplateInfo>>(ScanTemplates(sources, *cancel));
    if (cancel->load()) return;
    channel->PostTo(&TTemplateCatalog::Finished, std::move(result), std::move(sources));
  });
}

namespace {

// Hears the changes of one templates folder.
class TemplateFolderWatch : public QObject, public IVirtualChangeNotifyTarget {
 public:
  TemplateFolderWatch(const QByteArray& folder, std::function<void()> changed)
      : changed_(std::move(changed)) {
    const auto notifier = ChangeNotifier();
    notifier->RegisterKernelChangeNotify(this, AllKernelNotifiers);
    notifier->NotifyWatchFolderRaw(this, folder);
  }
  void KernelChangesNotified(const TKernelChangeBatch& batch) override {
    // Made, removed, renamed or written: the folder's templates may differ.
    if (!batch.names.isEmpty() || batch.overflow || batch.armed || batch.folderGone) changed_();
  }

 private:
  std::function<void()> changed_;
};

}  // namespace

void TTemplateCatalog::WatchSources(const TTemplateSources& sources) {
  QList<QByteArray> folders = sources.descriptionDirs;
  if (!sources.userFolder.isEmpty()) folders.prepend(sources.userFolder);
  if (folders == watched_) return;
  watched_ = folders;
  watchers_.clear();
  for (const QByteArray& folder : folders)
    watchers_.push_back(std::make_unique<TemplateFolderWatch>(folder, [this] { Rescan(); }));
}

void TTemplateCatalog::Finished(std::shared_ptr<const QList<TTemplateInfo>> result,
                                TTemplateSources sources) {
  running_ = false;
  templates_ = *result;
  // Watched from now on; a change between this scan and the watch's arming
  // comes as the arming's report, and scans again.
  WatchSources(sources);
  if (again_) {
    again_ = false;
    Rescan();
  }
  emit scanned();
}
