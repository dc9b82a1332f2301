/*
 * Keeps three labels under a pane in step with its model, selection and folder. Changes do not
 * write the labels themselves: they arm update_ through Schedule, and Update then recounts and
 * rewrites. Free space takes a longer way: AskFreeSpace arms freeTimer_, ReadFreeSpace asks
 * VolumeSpace, and its changed signal brings VolumeRead, which stores bytesFree_ and schedules an
 * update. The flags reading_ and readAgain_ join the two ends, so that requests made during a
 * reading lead to one more afterwards.
 */
#include "platform/shell/view/PaneStatusLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/core/VolumeSpace.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/model/PaneFilter.h"

namespace {

// The free space changes with every write on the volume; once a second is
// as often as anyone reads it, and a slow mount is asked no more than that.
constexpr int kFreeSpaceInterval = 1000;

}  // namespace

TPaneStatusLine::TPaneStatusLine(PaneController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("StatusLine"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 1, 4, 1);
  layout->setSpacing(8);
  items_ = new QLabel(this);
  items_->setObjectName(QStringLiteral("StatusItems"));
  items_->setMinimumWidth(0);
  // Ignored drops the text's width from the layout's sums: a long text is cut off and does not
  // force the pane wider. The tool tip set in Update holds the whole of it.
  items_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  free_ = new QLabel(this);
  free_->setObjectName(QStringLiteral("StatusFree"));
  free_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sizes_ = new QLabel(this);
  sizes_->setObjectName(QStringLiteral("StatusSizes"));
  sizes_->setVisible(false);
  layout->addWidget(items_, 1);
  layout->addWidget(sizes_);
  layout->addWidget(free_);
  setAccessibleName(tr("Status"));

  update_ = new QTimer(this);
  update_->setSingleShot(true);
  update_->setInterval(0);
  connect(update_, &QTimer::timeout, this, &TPaneStatusLine::Update);
  freeTimer_ = new QTimer(this);
  freeTimer_->setSingleShot(true);
  connect(freeTimer_, &QTimer::timeout, this, &TPaneStatusLine::ReadFreeSpace);

  FolderModel* model = controller_->Model();
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, [this] {
      Schedule();
      // Files came or went: the volume's free space may have changed too.
      if (!controller_->Model()->IsLoading()) AskFreeSpace();
    });
  connect(model, &QAbstractItemModel::modelReset, this, &TPaneStatusLine::Schedule);
  connect(model, &FolderModel::filterApplied, this, &TPaneStatusLine::Schedule);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TPaneStatusLine::Schedule);
  connect(model, &QAbstractItemModel::dataChanged, this, [this] {
    Schedule();
    AskFreeSpace();
  });
  connect(controller_->Selection(), &QItemSelectionModel::selectionChanged, this,
          &TPaneStatusLine::Schedule);
  connect(controller_, &PaneController::folderChanged, this, &TPaneStatusLine::FolderChanged);
  // One reading a volume for every pane on it.
  connect(&VolumeSpace::Instance(), &VolumeSpace::changed, this, &TPaneStatusLine::VolumeRead);
}

TPaneStatusLine::~TPaneStatusLine() = default;

QString TPaneStatusLine::ItemsText(int items, const FolderModel::Totals& selected) {
  const int count = selected.folders + selected.files;
  if (count == 0) return items == 1 ? tr("1 item") : tr("%L1 items").arg(items);
  QString text = tr("%L1 of %L2 selected").arg(count).arg(items);
  if (selected.folders > 0)
    text += selected.folders == 1 ? tr(" (1 folder)") : tr(" (%L1 folders)").arg(selected.folders);
  if (selected.files > 0) text += QStringLiteral(", ") + FormatDataSize(selected.bytes);
  return text;
}

QString TPaneStatusLine::FreeText(qint64 bytesFree) {
  return bytesFree < 0 ? QString() : tr("%1 free").arg(FormatDataSize(bytesFree));
}

QFont TPaneStatusLine::SmallFont(const QFont& paneFont) {
  QFont small = paneFont;
  // A font sized in pixels reports a point size of -1 and is left as it is. Otherwise 10 becomes
  // 9, and 6.5 stops at 6.
  if (small.pointSizeF() > 0) small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
  return small;
}

QString TPaneStatusLine::ItemsText() {
  // An update still pending is done now, so the caller does not get the text from before the last
  // change; stopping the timer saves a second run.
  if (update_->isActive()) {
    update_->stop();
    Update();
  }
  return items_->text();
}

QString TPaneStatusLine::FreeText() const {
  return free_->text();
}

void TPaneStatusLine::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Schedule();
  AskFreeSpace();
}

void TPaneStatusLine::Schedule() {
  if (!update_->isActive()) update_->start();
}

void TPaneStatusLine::Update() {
  FolderModel* model = controller_->Model();
  const QItemSelectionModel* selection = controller_->Selection();
  const FolderModel::Totals selected =
      selection->hasSelection() ? model->RowTotals(selection->selection()) : FolderModel::Totals();
  QString text = ItemsText(model->rowCount(), selected);
  if (model->GetNameFilter()) {
    // The quick filter narrows the items: how many of the folder's show.
    const QString shown =
        PaneFilter::CountText(model->rowCount(), model->rowCount() + model->FilteredOut());
    // With 5 rows showing and 7 filtered out the counts passed are 5 and 12. That text replaces
    // the plain item count, but follows the selection text when something is selected.
    text = selected.folders + selected.files == 0 ? shown : text + QStringLiteral(" · ") + shown;
  }
  if (items_->text() != text) {
    items_->setText(text);
    items_->setToolTip(text);
  }
  const QString free = FreeText(bytesFree_);
  if (free_->text() != free) free_->setText(free);
}

void TPaneStatusLine::FolderChanged() {
  // Cleared before AskFreeSpace, which would otherwise just note the request and wait for the old
  // folder's answer. The -1 blanks the old volume's figure until a new one comes.
  reading_ = false;
  bytesFree_ = -1;
  Schedule();
  freeTimer_->stop();
  AskFreeSpace();
}

void TPaneStatusLine::AskFreeSpace() {
  if (reading_) {
    readAgain_ = true;
    return;
  }
  if (freeTimer_->isActive()) return;
  // Counts from the start of the last reading: 300 ms after it the timer waits 700 more, after
  // 1500 ms it waits 0. With no reading yet the whole interval counts as passed, so the first goes
  // out without delay.
  const qint64 since = lastRead_.isValid() ? lastRead_.elapsed() : kFreeSpaceInterval;
  freeTimer_->start(int(std::max<qint64>(0, kFreeSpaceInterval - since)));
}

void TPaneStatusLine::ReadFreeSpace() {
  if (!isVisible() || !controller_->Active()) return;  // read again when shown
  const QByteArray dir = controller_->Model()->RawDirectory();
  if (dir.isEmpty()) {
    bytesFree_ = -1;
    Schedule();
    return;
  }
  // Set before Ask, so that an answer coming back within the call would find them. The returns
  // above leave lastRead_ alone, so a skipped reading does not delay the next one.
  reading_ = true;
  readAgain_ = false;
  lastRead_.start();
  readingDir_ = dir;
  VolumeSpace::Instance().Ask(dir);
}

void TPaneStatusLine::VolumeRead(quint64 volume) {
  const QByteArray dir = controller_->Model()->RawDirectory();
  if (dir.isEmpty()) return;
  const VolumeSpace& space = VolumeSpace::Instance();
  // The signal may be for a reading another pane asked for; a figure for this pane's own volume is
  // taken whether it asked or not.
  const quint64 mine = space.VolumeOf(dir);
  if (mine != volume) return;  // another volume's (or a reading of another folder of ours)
  if (reading_ && readingDir_ == dir) reading_ = false;
  bytesFree_ = mine == 0 ? -1 : space.BytesFree(mine);
  Schedule();
  // Changes noted during the reading get a fresh one now, through AskFreeSpace and so still held
  // to the interval.
  if (readAgain_ && !reading_) {
    readAgain_ = false;
    AskFreeSpace();
  }
}

void TPaneStatusLine::SetSizesText(const QString& text) {
  if (sizes_->text() == text) return;
  sizes_->setText(text);
  sizes_->setToolTip(text);
  sizes_->setVisible(!text.isEmpty());
}

QString TPaneStatusLine::SizesText() const {
  return sizes_->text();
}
