#pragma once
// The Properties window of one or more items: name, type, location, size
// (a folder's total is added up in the background and shown as it grows),
// dates, owner, group and permissions. It does not block the program; the
// disk is looked at by a job, which is cancelled when the window closes.
#include <QDialog>
#include <QList>
#include <memory>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/ItemFacts.h"

class QLabel;

struct TPropertiesItem {
  QByteArray rawPath;
  QString name;      // as the pane shows it
  QString typeName;  // as the pane shows it
  bool isFolder = false;
};

class TPropertiesDialog : public QDialog {
  Q_OBJECT
 public:
  TPropertiesDialog(const QList<TPropertiesItem>& items, QWidget* parent);
  ~TPropertiesDialog() override;

  // The shown value of a field ("Size", "Owner" ...), for tests.
  QString FieldText(const QString& field) const;
  // True once the folder total is complete.
  bool TotalDone() const { return totalDone_; }

 signals:
  void totalFinished();

 private:
  QLabel* AddField(const QString& caption, const QString& objectName);
  void OnFacts(TPropertiesFacts facts);
  void OnTotal(TPropertiesTotal total);
  void FitContents();

  QList<TPropertiesItem> items_;
  std::shared_ptr<JobChannel> channel_;
  CancelFlag cancel_;
  bool totalDone_ = false;
  QLabel *size_ = nullptr, *contains_ = nullptr, *modified_ = nullptr, *accessed_ = nullptr,
         *owner_ = nullptr, *group_ = nullptr, *permissions_ = nullptr, *linkTarget_ = nullptr;
};
