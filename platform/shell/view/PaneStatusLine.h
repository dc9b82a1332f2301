#pragma once
// TPaneStatusLine: one line under a pane's items: how many there are, what
// is selected and how much room is left on the folder's volume.
//
// It never holds up the window. The counts come from the model's row count
// and one pass over the selected ranges straight on the rows, made at most
// once per turn of the event loop however many changes arrive; selected
// folders count as folders, their contents are not added up. The free space
// is the volume's one reading (VolumeSpace), shared with every pane on the
// volume, asked for at most once a second.
#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "platform/shell/model/FolderModel.h"

class JobChannel;
class QLabel;
class QTimer;
class PaneController;

class TPaneStatusLine : public QWidget {
  Q_OBJECT
 public:
  TPaneStatusLine(PaneController* controller, QWidget* parent);
  ~TPaneStatusLine() override;

  // The texts as they are now (brought up to date first).
  QString ItemsText();
  QString FreeText() const;
  // A line of its own between the counts and the free space (the measured
  // folder sizes); empty hides it.
  void SetSizesText(const QString& text);
  QString SizesText() const;
  // True while the free space is being read.
  bool ReadingFreeSpace() const { return reading_; }

  // "12 items"; "3 of 12 selected (1 folder), 1.2 MB".
  static QString ItemsText(int items, const FolderModel::Totals& selected);
  // "12.3 GB free"; "" when unknown.
  static QString FreeText(qint64 bytesFree);
  // The line's font for a pane's font: a point smaller.
  static QFont SmallFont(const QFont& paneFont);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Schedule();
  void Update();
  void FolderChanged();
  void AskFreeSpace();
  void ReadFreeSpace();
  void VolumeRead(quint64 volume);

  PaneController* controller_;
  QLabel* items_ = nullptr;
  QLabel* free_ = nullptr;
  QLabel* sizes_ = nullptr;
  QTimer* update_ = nullptr;  // zero-interval: once per turn of the event loop
  QTimer* freeTimer_ = nullptr;
  QElapsedTimer lastRead_;
  bool reading_ = false;
  bool readAgain_ = false;  // the folder changed while it was read
  qint64 bytesFree_ = -1;
  QByteArray readingDir_;  // the folder whose volume was last asked for
};
