#pragma once
// The window that shows the file operations at work: what is being done,
// files and bytes so far, speed and time left, with Pause and Cancel. It
// appears only when an operation lasts longer than half a second, so a
// quick paste or rename flashes nothing, and hides when the queue is empty.
// It opens centred over the window it belongs to, and lists the operations
// waiting behind the one at work.
#include <QWidget>
#include <map>
#include <set>

#include "platform/shell/fileops/FileOpTypes.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class FileOperations;
struct FileOpRequest;

class TFileOpProgressWindow : public QWidget {
  Q_OBJECT
 public:
  // How long an operation runs before the window shows.
  static constexpr int kShowDelayMs = 500;

  explicit TFileOpProgressWindow(FileOperations* operations, QWidget* parent = nullptr);

  // The operation shown (0: none).
  quint64 Current() const { return current_; }
  // True while the delay runs that shows the window if work goes on.
  bool IsShowPending() const;
  QString Title() const;
  QString Details() const;
  QString SpeedText() const;
  // The operations waiting their turn, in the order they will run.
  QStringList Waiting() const;
  QPushButton* PauseButton() const { return pause_; }
  QPushButton* CancelButton() const { return cancel_; }

  // "1 minute left", "5 seconds left", "" when unknown.
  static QString TimeLeftText(qint64 seconds);

 private:
  void OnStarted(quint64 id, const FileOpRequest& request);
  void OnProgress(quint64 id, const FileOpProgress& progress);
  void OnFinished(quint64 id);
  void ShowProgress(const FileOpProgress& progress);
  void TogglePause();
  void ShowWaiting();
  void CentreOverOwner();

  FileOperations* operations_;
  std::set<quint64> pending_;
  std::map<quint64, QString> titles_;
  quint64 current_ = 0;
  QTimer* showTimer_;
  QLabel* title_;
  QLabel* item_;
  QProgressBar* bar_;
  QLabel* details_;
  QLabel* speed_;
  QLabel* waiting_;
  QPushButton* pause_;
  QPushButton* cancel_;
};
