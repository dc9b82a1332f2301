#pragma once
// FolderSizes: the sizes of a pane's folders, measured when asked
// ("Calculate Sizes") and kept beside the folder model, by raw name, until
// the folder changes: the notifier's change of a name forgets its size,
// showing another folder (or the same one afresh) forgets them all and
// stops what is still measured.
//
// The measuring runs on a worker (MeasureTree), one folder after another;
// its running totals and results come back as plain values and are
// dropped when they belong to a folder the pane has left. GUI thread only.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <memory>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/TreeSize.h"

class FileSystem;
class PaneController;

class FolderSizes : public QObject {
  Q_OBJECT
 public:
  explicit FolderSizes(PaneController* controller, QObject* parent = nullptr);
  ~FolderSizes() override;

  // Measures these items of the folder shown (raw names). Those measured
  // already, or being measured, are left as they are.
  void Calculate(const QList<QByteArray>& names);
  // Stops measuring; the sizes found stay, those not found go.
  void Cancel();
  bool IsCalculating() const { return jobs_ > 0; }

  struct Entry {
    TreeSize size;      // so far, while it is measured
    bool done = false;  // measured (also when cut short by an unreadable folder)
  };
  // What is known of an item of the folder shown; null: nothing.
  const Entry* Find(const QByteArray& name) const;

  // Every folder measured or being measured, added up.
  struct Total {
    int folders = 0;
    int measuring = 0;  // of those, not done yet
    TreeSize size;
  };
  Total Sum() const;

  // The file system read (a test's, to fake another disk). Before Calculate.
  void SetFileSystem(std::shared_ptr<FileSystem> fs) { fs_ = std::move(fs); }

 signals:
  // An item's size came, grew or went.
  void sizeChanged(const QByteArray& name);
  // Every size went (another folder is shown).
  void cleared();
  // Nothing is measured any more.
  void finished();

 private:
  void Clear();
  void Forget(const QList<QByteArray>& names);
  void OnProgress(quint64 generation, QByteArray name, quint64 ticket, TreeSize size);
  void OnMeasured(quint64 generation, QByteArray name, quint64 ticket, TreeSize size);
  void OnJobDone(quint64 generation);

  struct Slot {
    Entry entry;
    quint64 ticket = 0;  // the measuring that fills it; a result of another is dropped
  };

  PaneController* controller_;
  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<FileSystem> fs_;
  CancelFlag cancel_;
  quint64 generation_ = 0;  // one per folder shown and per cancel
  quint64 nextTicket_ = 1;
  int jobs_ = 0;
  QHash<QByteArray, Slot> entries_;
};
