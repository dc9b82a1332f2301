#pragma once
// Completes folder names while a path is typed in an address box; "~"
// stands for the home folder. The sub-folders of the folder typed so far are
// listed on a worker (the folder listing of the panes: directory entries
// only, no file is ever opened), and a listing for text that is no longer
// typed is cancelled. Only the first few hundred that match what is typed
// are offered, narrowed at every key: a folder of 100,000 sub-folders never
// has its popup lay out and shape 100,000 rows.
#include <QCompleter>
#include <QStringList>
#include <memory>

#include "platform/shell/jobs/Jobs.h"

class QStringListModel;

class TPathCompleter : public QCompleter {
  Q_OBJECT
 public:
  explicit TPathCompleter(QObject* parent);
  ~TPathCompleter() override;

  // The text typed now: lists the sub-folders of its folder part (up to the
  // last "/"), unless they are listed already or being listed.
  void Typed(const QString& text);
  // The folder part whose sub-folders are offered or being listed.
  QString FolderText() const { return folderText_; }
  bool IsListing() const { return listing_; }
  // The candidates offered now (at most kMostOffered).
  QStringList Offered() const;
  static constexpr int kMostOffered = 300;

 signals:
  // The sub-folders of FolderText() are offered.
  void foldersListed();

 private:
  void Listed(quint64 generation, const QStringList& candidates);
  void Narrow();

  std::shared_ptr<JobChannel> channel_;
  CancelFlag cancel_;
  quint64 generation_ = 0;
  QString folderText_;
  bool listing_ = false;
  QStringListModel* candidates_ = nullptr;
  QStringList all_;  // every sub-folder of FolderText(), sorted
  QString typed_;
};
