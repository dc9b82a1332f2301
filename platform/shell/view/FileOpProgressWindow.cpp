/*
 * Turns the signals of the file operations queue into the text, bar and buttons of one small
 * window. A started operation gets its id in pending_ and its title in titles_; current_ is the
 * one on show, with 0 for none. Each progress report may move current_ to another id and is then
 * painted by ShowProgress, while a finish drops the id and picks the next. Showing is left to a
 * single-shot timer, so work that ends before it fires never brings the window up.
 */
#include "platform/shell/view/FileOpProgressWindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/fileops/FileOperations.h"

namespace {

QString Items(qsizetype n) {
  return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n);
}

// One source is called by its name, any other number by a count, so three files read “3 items”.
// Names pass through DecodeFileName before they are shown.
QString TitleOf(const FileOpRequest& r) {
  const QString dest = DecodeFileName(BaseName(r.destDir));
  const QString what = r.sources.size() == 1
                           ? QStringLiteral("“%1”").arg(DecodeFileName(BaseName(r.sources.first())))
                           : Items(r.sources.size());
  switch (r.kind) {
    case FileOpKind::Copy:
      // Both values go into a single arg call, which fills the places in one pass: a file name
      // that itself holds “%2” stays as it is. Chained calls would replace it.
      return QStringLiteral("Copying %1 to “%2”").arg(what, dest);
    case FileOpKind::Move:
      // A move without a destination folder has no name to put after “to”, so it reads as moving
      // back.
      return r.destDir.isEmpty() ? QStringLiteral("Moving %1 back").arg(what)
                                 : QStringLiteral("Moving %1 to “%2”").arg(what, dest);
    case FileOpKind::Link:
      return QStringLiteral("Creating links to %1 in “%2”").arg(what, dest);
    case FileOpKind::Rename:
      return QStringLiteral("Renaming %1").arg(what);
    case FileOpKind::Trash:
      return QStringLiteral("Moving %1 to the trash").arg(what);
    case FileOpKind::Delete:
      return QStringLiteral("Deleting %1").arg(what);
    case FileOpKind::NewItem:
      return QStringLiteral("Creating “%1” in “%2”").arg(DecodeFileName(r.newItem.name), dest);
    case FileOpKind::Restore:
      // The count comes from the restore list here, not from sources as in the other titles.
      return QStringLiteral("Restoring %1 from the trash").arg(Items(r.restore.size()));
    case FileOpKind::BatchRename:
      return QStringLiteral("Renaming %1").arg(what);
    case FileOpKind::Sync:
      return r.label.isEmpty() ? QStringLiteral("Synchronising folders") : r.label;
    case FileOpKind::Compress:
      return QStringLiteral("Compressing %1 into “%2”").arg(what, DecodeFileName(r.newName));
  }
  return {};
}

}  // namespace

TFileOpProgressWindow::TFileOpProgressWindow(FileOperations* operations, QWidget* parent)
    : QWidget(parent, Qt::Tool), operations_(operations) {
  setWindowTitle(QStringLiteral("File Operations"));
  setMinimumWidth(420);
  title_ = new QLabel(this);
  item_ = new QLabel(this);
  // Names on disk may look like markup, and a QLabel left to guess would render them as rich text.
  item_->setTextFormat(Qt::PlainText);
  title_->setTextFormat(Qt::PlainText);
  bar_ = new QProgressBar(this);
  // The bar counts in thousandths, the scale ShowProgress computes with; change both together.
  bar_->setRange(0, 1000);
  details_ = new QLabel(this);
  speed_ = new QLabel(this);
  waiting_ = new QLabel(this);
  waiting_->setObjectName(QStringLiteral("Waiting"));
  waiting_->setTextFormat(Qt::PlainText);
  waiting_->setWordWrap(true);
  waiting_->hide();
  pause_ = new QPushButton(QStringLiteral("Pause"), this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(pause_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(item_);
  layout->addWidget(bar_);
  layout->addWidget(details_);
  layout->addWidget(speed_);
  layout->addWidget(waiting_);
  layout->addLayout(buttons);

  showTimer_ = new QTimer(this);
  showTimer_->setSingleShot(true);
  showTimer_->setInterval(kShowDelayMs);
  connect(showTimer_, &QTimer::timeout, this, [this] {
    if (pending_.empty()) return;
    // Placed before show() so that the window doesn't appear elsewhere first and then jump.
    CentreOverOwner();
    show();
    // A question about the work stays above the window that shows it.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
      for (QDialog* d : owner->findChildren<QDialog*>())
        if (d->isVisible() && d->windowModality() != Qt::NonModal) d->raise();
  });
  connect(pause_, &QPushButton::clicked, this, &TFileOpProgressWindow::TogglePause);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Only asks for the cancel. The window's own state changes when the finished signal arrives.
    if (current_) operations_->Cancel(current_);
  });
  connect(operations, &FileOperations::started, this, &TFileOpProgressWindow::OnStarted);
  connect(operations, &FileOperations::progressed, this, &TFileOpProgressWindow::OnProgress);
  connect(operations, &FileOperations::finished, this,
          [this](quint64 id, const FileOpResult&) { OnFinished(id); });
}

bool TFileOpProgressWindow::IsShowPending() const {
  return showTimer_->isActive();
}

QString TFileOpProgressWindow::Title() const {
  return title_->text();
}
QString TFileOpProgressWindow::Details() const {
  return details_->text();
}
QString TFileOpProgressWindow::SpeedText() const {
  return speed_->text();
}

// Every id in pending_ must have a title, as at() throws on a missing one; OnStarted and
// OnFinished keep the two in step.
QStringList TFileOpProgressWindow::Waiting() const {
  QStringList waiting;
  // Ids grow in the order of the queue.
  for (const quint64 id : pending_)
    if (id != current_) waiting << titles_.at(id);
  return waiting;
}

// Rebuilds the list from pending_ and current_, so it has to run after either of them changes.
void TFileOpProgressWindow::ShowWaiting() {
  const QStringList waiting = Waiting();
  waiting_->setVisible(!waiting.isEmpty());
  if (waiting.isEmpty()) return;
  QString text = waiting.size() == 1 ? QStringLiteral("Waiting to start:")
                                     : QStringLiteral("%1 operations waiting:").arg(waiting.size());
  // A long queue shows its first few and how many more.
  constexpr qsizetype kShown = 5;
  // With seven waiting, five titles are listed and the last line says “… and 2 more”.
  for (qsizetype i = 0; i < std::min(kShown, waiting.size()); ++i) text += u'\n' + waiting[i];
  if (waiting.size() > kShown)
    text += QStringLiteral("\n… and %1 more").arg(waiting.size() - kShown);
  waiting_->setText(text);
}

// Leaves the position alone when there is no owner window or it is hidden, since there is nothing
// visible to centre on.
void TFileOpProgressWindow::CentreOverOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return;
  adjustSize();
  // Before the first show the frame size may not be settled, so the larger of it and the size hint
  // is used in each direction. The rectangle's own position doesn't matter, as moveCenter sets it.
  QRect r(QPoint(), frameGeometry().size().expandedTo(sizeHint()));
  r.moveCenter(owner->frameGeometry().center());
  move(r.topLeft());
}

// Minutes round to the nearest: 89 seconds give 1 minute, 90 give 2. Hours are cut down from the
// rounded minutes, so 119 minutes read “about 1 hour left”. From 3570 seconds on, rounding reaches
// 60 minutes and the text switches to hours.
QString TFileOpProgressWindow::TimeLeftText(qint64 s) {
  if (s < 0) return {};
  if (s < 60)
    return s == 1 ? QStringLiteral("1 second left") : QStringLiteral("%1 seconds left").arg(s);
  const qint64 m = (s + 30) / 60;
  if (m < 60)
    return m == 1 ? QStringLiteral("1 minute left") : QStringLiteral("%1 minutes left").arg(m);
  const qint64 h = m / 60;
  return h == 1 ? QStringLiteral("about 1 hour left")
                : QStringLiteral("about %1 hours left").arg(h);
}

void TFileOpProgressWindow::OnStarted(quint64 id, const FileOpRequest& request) {
  pending_.insert(id);
  titles_[id] = TitleOf(request);
  // With another operation on show, the new one only joins the waiting list.
  if (!current_) {
    current_ = id;
    title_->setText(titles_[id]);
    ShowProgress({});
  }
  // Comes after current_ is set, or the first operation would be listed as waiting behind itself.
  ShowWaiting();
  // The clock runs from the first operation of a busy spell.
  if (!isVisible() && !showTimer_->isActive()) showTimer_->start();
}

void TFileOpProgressWindow::OnProgress(quint64 id, const FileOpProgress& progress) {
  if (id != current_) {
    // The queue runs one at a time: a report from another means it began.
    current_ = id;
    title_->setText(titles_[id]);
    ShowWaiting();
  }
  // Also resumed from elsewhere (closing the window lets paused work finish).
  pause_->setText(operations_->IsPaused(id) ? QStringLiteral("Resume") : QStringLiteral("Pause"));
  ShowProgress(progress);
}

// Also handles an operation that ends while still waiting: it just leaves the list, and the one on
// show stays.
void TFileOpProgressWindow::OnFinished(quint64 id) {
  pending_.erase(id);
  titles_.erase(id);
  if (id == current_) {
    // The finished id is already erased, so the smallest one left is the next in the queue.
    current_ = pending_.empty() ? 0 : *pending_.begin();
    title_->setText(current_ ? titles_[current_] : QString());
    // A fresh label for the next operation; its first report sets it again from IsPaused.
    pause_->setText(QStringLiteral("Pause"));
    ShowProgress({});
  }
  ShowWaiting();
  if (pending_.empty()) {
    // Work done after 300 ms stops the clock before its 500 ms are up, so nothing flashes.
    showTimer_->stop();
    hide();
  }
}

// The bar follows bytes when their total is known, else files, else stays at 0. Multiplying before
// dividing keeps the integer result useful: 3 of 4 files give 750, where dividing first would give
// 0. The cap at 1000 matters because QProgressBar ignores values outside its range, which would
// leave the bar stuck at an older one.
void TFileOpProgressWindow::ShowProgress(const FileOpProgress& p) {
  item_->setText(DecodeFileName(BaseName(p.current)));
  if (p.bytesTotal > 0)
    bar_->setValue(int(std::min<qint64>(1000, p.bytesDone * 1000 / p.bytesTotal)));
  else if (p.filesTotal > 0)
    bar_->setValue(int(std::min<qint64>(1000, p.filesDone * 1000 / p.filesTotal)));
  else
    bar_->setValue(0);
  QString details =
      QStringLiteral("%1 of %2 files").arg(std::min(p.filesDone, p.filesTotal)).arg(p.filesTotal);
  if (p.bytesTotal > 0)
    details += QStringLiteral(" — %1 of %2")
                   .arg(FormatDataSize(p.bytesDone), FormatDataSize(p.bytesTotal));
  details_->setText(details);
  QString speed;
  if (p.bytesPerSecond > 0) speed = FormatDataSize(qint64(p.bytesPerSecond)) + QStringLiteral("/s");
  const QString left = TimeLeftText(p.secondsLeft);
  // The dash joins speed and time only when both are known; either one alone stands without it.
  if (!left.isEmpty()) speed += (speed.isEmpty() ? QString() : QStringLiteral(" — ")) + left;
  speed_->setText(speed);
}

// Asks the operation for its state instead of trusting the label, then sets the label at once
// rather than waiting for a report.
void TFileOpProgressWindow::TogglePause() {
  if (!current_) return;
  if (operations_->IsPaused(current_)) {
    operations_->Resume(current_);
    pause_->setText(QStringLiteral("Pause"));
  } else {
    operations_->Pause(current_);
    pause_->setText(QStringLiteral("Resume"));
  }
}
