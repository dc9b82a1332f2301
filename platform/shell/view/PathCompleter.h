#pragma once
// Completes folder names while a path is typed in an address box; "~"
// stands for the home folder. The sub-folders of the folder typed so far are
// listed on a worker (the folder listing of the panes: directory entries
// only, no file is ever opened), and a listing for text that is no longer
// typed is cancelled.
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

 signals:
  // The sub-folders of FolderText() are offered.
  void foldersListed();

 private:
  void Listed(quint64 generation, const QStringList& candidates);

  std::shared_ptr<JobChannel> channel_;
  CancelFlag cancel_;
  quint64 generation_ = 0;
  QString folderText_;
  bool listing_ = false;
  QStringListModel* candidates_ = nullptr;
};
