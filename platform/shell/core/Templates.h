#pragma once
// What a Linux desktop offers under "New": the files of the user's templates
// folder (XDG_TEMPLATES_DIR, usually ~/Templates), the template descriptions
// of <data dir>/templates/*.desktop (Name, URL, Icon), and an empty text
// document. Widget-free; the scan reads the disk and so runs on a worker.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class JobChannel;

struct TTemplateInfo {
  enum Kind { Empty, CopyOfFile };
  Kind kind = Empty;
  QString caption;       // "Text Document"; also the base of the new item's name
  QString extension;     // ".txt", "" for none: the new item's name ends with it
  QByteArray source;     // CopyOfFile: the template file (raw path)
  QString iconName;      // a themed icon name; "" for the file type's icon
  quint32 fileType = 0;  // FileTypes number of the created file's name
};

// Where templates come from, in order of precedence.
struct TTemplateSources {
  QByteArray userFolder;              // "" when the user has none
  QList<QByteArray> descriptionDirs;  // data-home/templates first, then the data dirs'
};

// From the environment and user-dirs.dirs: XDG_TEMPLATES_DIR (else ~/Templates;
// a templates folder that is the home folder itself means "none"), and
// templates/ under XDG_DATA_HOME and each of XDG_DATA_DIRS.
TTemplateSources DefaultTemplateSources();

// Reads the sources: one template per file of the user's folder (caption: the
// name without its extension; hidden and backup files skipped, sub-folders
// not offered), one per usable description (a local file as URL), and the
// empty "Text Document". Sorted by caption in reading order; among equal
// captions the user's folder comes first, then the descriptions in source
// order, the built-in one last. `cancelled` is looked at between files.
QList<TTemplateInfo> ScanTemplates(const TTemplateSources& sources,
                                   const std::atomic<bool>& cancelled);
// The templates every account has: the empty "Text Document". Without
// `waitForTypes`, a type the database has not yet given is left unknown
// rather than waited for (the catalog's first list, made on the GUI thread
// at start, before its scan on a worker replaces it).
QList<TTemplateInfo> BuiltInTemplates(bool waitForTypes = true);

// The templates last scanned, kept fresh by scans on a worker: one at start,
// one whenever a templates folder changes (the change notifier watches the
// user's folder and the description folders, so that the next opening of
// the menu shows what is there now), and one whenever the application
// becomes active again. GUI thread only.
class TTemplateCatalog : public QObject {
  Q_OBJECT
 public:
  static TTemplateCatalog& Instance();
  ~TTemplateCatalog() override;

  // The last scan's result; the built-in templates before the first scan.
  const QList<TTemplateInfo>& Templates() const { return templates_; }
  // Starts a scan; while one runs, one more follows it.
  void Rescan();
  // A scan runs or is to follow one.
  bool ScanPending() const { return running_ || again_; }

 signals:
  void scanned();

 private:
  TTemplateCatalog();
  void Finished(std::shared_ptr<const QList<TTemplateInfo>> result, TTemplateSources sources);
  void WatchSources(const TTemplateSources& sources);

  QList<TTemplateInfo> templates_;
  // One watcher a folder: the notifier watches one folder per control.
  std::vector<std::unique_ptr<QObject>> watchers_;
  QList<QByteArray> watched_;
  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<std::atomic<bool>> cancel_;
  bool running_ = false, again_ = false;
};
