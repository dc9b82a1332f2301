/*
 * Shows a comparison of two folders as a plan that can be changed row by row before it is
 * accepted. Rebuild makes plan_ from comparison_, the direction and the delete box, and fills the
 * tree with it. From then on the keys caught in eventFilter and the action box both go through
 * SetRowsAction, which changes the plan first and then the row, the box and the totals. A row must
 * have the same number in the tree as in plan_.Rows(), since one is used to look up the other. No
 * file is copied or deleted here.
 */
#include "platform/shell/view/SyncDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FolderFormat.h"

namespace {

enum Column { kItem, kLeft, kAction, kRight };

// One side's cell: a dash when the item is missing there, size and time for a file, and for a
// folder the number and size of its files, without the time. Nanoseconds become milliseconds:
// 5,000,000 / 1,000,000 = 5.
QString Side(bool in, bool dir, qint64 size, qint64 files, qint64 mtimeNs) {
  if (!in) return QStringLiteral("—");
  const QString when = QDateTime::fromMSecsSinceEpoch(mtimeNs / 1000000)
                           .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
  if (dir)
    return files > 0 ? QStringLiteral("folder, %1 files, %2").arg(files).arg(FormatDataSize(size))
                     : QStringLiteral("folder");
  return QStringLiteral("%1, %2").arg(FormatDataSize(size), when);
}

}  // namespace

TSyncDialog::TSyncDialog(std::shared_ptr<const CompareResult> comparison, QWidget* parent)
    : QDialog(parent), comparison_(std::move(comparison)) {
  setObjectName(QStringLiteral("SyncWindow"));
  setWindowTitle(tr("Synchronise Folders"));
  auto* layout = new QVBoxLayout(this);
  auto* folders = new QLabel(
      tr("Left: %1\nRight: %2")
          .arg(DecodeFileName(comparison_->leftDir), DecodeFileName(comparison_->rightDir)),
      this);
  // Folder names may hold characters that look like markup; they are shown as they are.
  folders->setTextFormat(Qt::PlainText);
  layout->addWidget(folders);

  auto* how = new QHBoxLayout;
  direction_ = new QComboBox(this);
  direction_->setObjectName(QStringLiteral("SyncDirection"));
  // The entries must stand in the order of SyncDirection: Rebuild turns the index into the enum
  // and SetDirection the enum into the index.
  direction_->addItem(tr("Both ways: what is missing or older comes from the other side"));
  direction_->addItem(tr("Left to right: the right folder becomes like the left"));
  direction_->addItem(tr("Right to left: the left folder becomes like the right"));
  how->addWidget(direction_, 1);
  deleteExtras_ = new QCheckBox(tr("&Delete extras (to the trash)"), this);
  deleteExtras_->setObjectName(QStringLiteral("SyncDeleteExtras"));
  deleteExtras_->setEnabled(false);
  how->addWidget(deleteExtras_);
  layout->addLayout(how);

  rows_ = new QTreeWidget(this);
  rows_->setObjectName(QStringLiteral("SyncRows"));
  rows_->setColumnCount(4);
  rows_->setHeaderLabels({tr("Item"), tr("Left"), tr("Action"), tr("Right")});
  rows_->setRootIsDecorated(false);
  rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  rows_->setUniformRowHeights(true);
  // The tree would use the arrow keys and Space itself; the filter gets them first.
  rows_->installEventFilter(this);
  layout->addWidget(rows_, 1);

  auto* change = new QHBoxLayout;
  auto* label = new QLabel(tr("&Selected rows:"), this);
  action_ = new QComboBox(this);
  action_->setObjectName(QStringLiteral("SyncRowAction"));
  for (SyncAction a : {SyncAction::Skip, SyncAction::CopyToRight, SyncAction::CopyToLeft,
                       SyncAction::DeleteLeft, SyncAction::DeleteRight})
    action_->addItem(SyncPlan::ActionText(a), int(a));
  label->setBuddy(action_);
  change->addWidget(label);
  change->addWidget(action_);
  change->addWidget(new QLabel(tr("(or → ← Space Del on a row)"), this), 1);
  layout->addLayout(change);

  totals_ = new QLabel(this);
  totals_->setObjectName(QStringLiteral("SyncTotals"));
  totals_->setWordWrap(true);
  layout->addWidget(totals_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* run = buttons->addButton(tr("&Synchronise"), QDialogButtonBox::AcceptRole);
  run->setObjectName(QStringLiteral("SyncRun"));
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(direction_, &QComboBox::currentIndexChanged, this, [this](int index) {
    deleteExtras_->setEnabled(index != 0);
    // An old tick must not reach the plan once the box can no longer be changed.
    if (index == 0) deleteExtras_->setChecked(false);
    Rebuild();
  });
  connect(deleteExtras_, &QCheckBox::toggled, this, [this] { Rebuild(); });
  connect(action_, &QComboBox::activated, this, [this](int index) {
    SetRowsAction(SelectedRows(), SyncAction(action_->itemData(index).toInt()));
  });
  connect(rows_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    // SetRowsAction does nothing while updating_ is set: showing the first selected row's action
    // must not write it to the other selected rows.
    updating_ = true;
    action_->setCurrentIndex(action_->findData(int(plan_.Rows()[rows.first()].action)));
    updating_ = false;
  });
  // Last, because Rebuild uses the tree, the action box and the totals label.
  Rebuild();
  resize(820, 520);
}

void TSyncDialog::SetDirection(SyncDirection direction, bool deleteExtras) {
  direction_->setCurrentIndex(int(direction));
  // After the direction, whose handler clears the tick at index 0 and enables the box otherwise.
  deleteExtras_->setChecked(deleteExtras && direction != SyncDirection::Both);
  Rebuild();
}

void TSyncDialog::Rebuild() {
  // The plan is made anew, so actions set by hand on single rows are lost.
  plan_ = SyncPlan::FromComparison(*comparison_, SyncDirection(direction_->currentIndex()),
                                   deleteExtras_->isChecked());
  rows_->clear();
  QList<QTreeWidgetItem*> items;
  for (int i = 0; i < plan_.Rows().size(); ++i) {
    const CompareItem& it = plan_.Rows()[i].item;
    auto* row = new QTreeWidgetItem;
    row->setText(kItem, DecodeFileName(it.rel));
    row->setText(kLeft, Side(it.inLeft, it.leftDir, it.leftSize, it.leftFiles, it.leftMtimeNs));
    row->setText(kRight,
                 Side(it.inRight, it.rightDir, it.rightSize, it.rightFiles, it.rightMtimeNs));
    items << row;
  }
  rows_->addTopLevelItems(items);
  for (int i = 0; i < items.size(); ++i) ShowRow(i);
  rows_->header()->resizeSections(QHeaderView::ResizeToContents);
  // Gives the keys a row to act on, and through the selection signal sets the action box.
  if (!items.isEmpty()) rows_->setCurrentItem(items.first());
  ShowTotals();
}

void TSyncDialog::ShowRow(int row) {
  QTreeWidgetItem* item = rows_->topLevelItem(row);
  const SyncRow& r = plan_.Rows()[row];
  QString text = SyncPlan::ActionText(r.action);
  if (r.Replaces()) text += tr(" (replace)");
  item->setText(kAction, text);
  item->setTextAlignment(kAction, Qt::AlignCenter);
}

void TSyncDialog::ShowTotals() {
  totals_->setText(tr("Dry run: %1").arg(DryRunText()));
}

QString TSyncDialog::DryRunText() const {
  return SyncPlan::Describe(plan_.Count());
}

QList<int> TSyncDialog::SelectedRows() const {
  QList<int> rows;
  for (QTreeWidgetItem* item : rows_->selectedItems()) rows << rows_->indexOfTopLevelItem(item);
  // selectedItems() promises no order; once sorted, rows.first() is the topmost selected row.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TSyncDialog::SetRowsAction(const QList<int>& rows, SyncAction action) {
  if (updating_) return;
  for (int row : rows) {
    // A delete applies to the side that has the item.
    SyncAction a = action;
    // DeleteLeft on a row found only on the right turns into DeleteRight, and the next line does
    // the reverse; a row on both sides keeps the side asked for.
    if (a == SyncAction::DeleteLeft && !plan_.Rows()[row].item.inLeft) a = SyncAction::DeleteRight;
    if (a == SyncAction::DeleteRight && !plan_.Rows()[row].item.inRight) a = SyncAction::DeleteLeft;
    // When SetAction returns false the row's text is left alone; the box below is read back from
    // the plan, not from the action asked for.
    if (plan_.SetAction(row, a)) ShowRow(row);
  }
  // The action box shows what the rows take now.
  if (!rows.isEmpty()) {
    updating_ = true;
    action_->setCurrentIndex(action_->findData(int(plan_.Rows()[rows.first()].action)));
    updating_ = false;
  }
  ShowTotals();
}

bool TSyncDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rows_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QList<int> rows = SelectedRows();
    switch (key->key()) {
      case Qt::Key_Right:
        SetRowsAction(rows, SyncAction::CopyToRight);
        return true;
      case Qt::Key_Left:
        SetRowsAction(rows, SyncAction::CopyToLeft);
        return true;
      case Qt::Key_Space:
        SetRowsAction(rows, SyncAction::Skip);
        return true;
      case Qt::Key_Delete:
        // Delete means the left side and Shift+Delete the right, but SetRowsAction switches sides
        // row by row where the item is missing.
        SetRowsAction(rows, key->modifiers() & Qt::ShiftModifier ? SyncAction::DeleteRight
                                                                 : SyncAction::DeleteLeft);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
