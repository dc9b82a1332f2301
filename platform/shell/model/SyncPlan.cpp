/*
 * Turns the comparison of two folders into rows with an action each, and those into one request
 * for file operations. FromComparison sets the actions from the direction, SetAction changes
 * single ones within what the row allows, and Count and Describe tell the user what the plan
 * amounts to. Request then reads the actions as they stand at that moment, so changes made after
 * it do not reach the request.
 */
#include "platform/shell/model/SyncPlan.h"

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FolderFormat.h"

namespace {

// The action a row takes unless the user says otherwise.
SyncAction DefaultAction(const CompareItem& it, SyncDirection direction, bool deleteExtras) {
  // One way, the side copied from decides alone: what it has is copied even where the other side
  // is newer, except where the kinds differ. What only the other side has is deleted with
  // deleteExtras and otherwise left.
  switch (direction) {
    case SyncDirection::LeftToRight:
      if (it.inLeft)
        return it.left & kCompareKindDiffers ? SyncAction::Skip : SyncAction::CopyToRight;
      return deleteExtras ? SyncAction::DeleteRight : SyncAction::Skip;
    case SyncDirection::RightToLeft:
      if (it.inRight)
        return it.right & kCompareKindDiffers ? SyncAction::Skip : SyncAction::CopyToLeft;
      return deleteExtras ? SyncAction::DeleteLeft : SyncAction::Skip;
    case SyncDirection::Both:
      break;
  }
  // With both directions an item missing on one side is copied there; deleteExtras plays no part.
  if (!it.inRight) return SyncAction::CopyToRight;
  if (!it.inLeft) return SyncAction::CopyToLeft;
  // On both sides: the newer one wins; without a newer one (same time,
  // other size or bytes) the user decides.
  if (it.left & kCompareKindDiffers) return SyncAction::Skip;
  if (it.left & kCompareNewer) return SyncAction::CopyToRight;
  if (it.right & kCompareNewer) return SyncAction::CopyToLeft;
  return SyncAction::Skip;
}

}  // namespace

// An action is offered only when the side it reads or deletes has the item. One that is only on
// the left gives Skip, CopyToRight and DeleteLeft.
QList<SyncAction> SyncRow::Choices() const {
  QList<SyncAction> choices{SyncAction::Skip};
  if (item.inLeft) choices << SyncAction::CopyToRight;
  if (item.inRight) choices << SyncAction::CopyToLeft;
  if (item.inLeft) choices << SyncAction::DeleteLeft;
  if (item.inRight) choices << SyncAction::DeleteRight;
  return choices;
}

// True when the copy lands on an item that is already there.
bool SyncRow::Replaces() const {
  return (action == SyncAction::CopyToRight && item.inRight) ||
         (action == SyncAction::CopyToLeft && item.inLeft);
}

// A folder counts as the files in it, a file as 1. Leaving and deleting copy nothing and give 0,
// here and in Bytes.
qint64 SyncRow::Files() const {
  switch (action) {
    case SyncAction::CopyToRight:
      return item.leftDir ? item.leftFiles : 1;
    case SyncAction::CopyToLeft:
      return item.rightDir ? item.rightFiles : 1;
    default:
      return 0;
  }
}

qint64 SyncRow::Bytes() const {
  switch (action) {
    case SyncAction::CopyToRight:
      return item.leftSize;
    case SyncAction::CopyToLeft:
      return item.rightSize;
    default:
      return 0;
  }
}

SyncPlan SyncPlan::FromComparison(const CompareResult& result, SyncDirection direction,
                                  bool deleteExtras) {
  SyncPlan plan;
  plan.leftDir_ = result.leftDir;
  plan.rightDir_ = result.rightDir;
  for (const CompareItem& it : result.items) {
    // A folder on both sides is made alike through its items' rows.
    if (it.inLeft && it.inRight && it.leftDir && it.rightDir) continue;
    SyncRow row;
    row.item = it;
    row.action = DefaultAction(it, direction, deleteExtras);
    plan.rows_.append(row);
  }
  return plan;
}

// An unknown row or an action outside the row's Choices is refused with false, and the plan stays
// as it was.
bool SyncPlan::SetAction(int row, SyncAction action) {
  if (row < 0 || row >= rows_.size() || !rows_[row].Choices().contains(action)) return false;
  rows_[row].action = action;
  return true;
}

// Copies are counted in files but deletions in rows: a deleted folder adds 1 to deleted, whatever
// it holds.
SyncPlan::Totals SyncPlan::Count() const {
  Totals t;
  for (const SyncRow& row : rows_) {
    switch (row.action) {
      case SyncAction::Skip:
        ++t.skipped;
        break;
      case SyncAction::CopyToRight:
        t.toRightFiles += row.Files();
        t.toRightBytes += row.Bytes();
        break;
      case SyncAction::CopyToLeft:
        t.toLeftFiles += row.Files();
        t.toLeftBytes += row.Bytes();
        break;
      case SyncAction::DeleteLeft:
      case SyncAction::DeleteRight:
        ++t.deleted;
        break;
    }
    // Counted on top of the copy: one file of 10 bytes copied over another to the right adds 1 to
    // toRightFiles, 10 to toRightBytes and 1 to replaced.
    if (row.Replaces()) ++t.replaced;
  }
  return t;
}

// Parts with a count of zero are left out, and the others are joined by commas in a fixed order. A
// plan with one replacing copy to the right and two rows skipped gives three parts.
QString SyncPlan::Describe(const Totals& t) {
  if (t.Nothing()) return QStringLiteral("Nothing to do: the folders are alike as planned.");
  auto files = [](qint64 n, qint64 bytes) {
    return (n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n)) +
           QStringLiteral(" (%1)").arg(FormatDataSize(bytes));
  };
  QStringList parts;
  if (t.toRightFiles > 0)
    parts << files(t.toRightFiles, t.toRightBytes) + QStringLiteral(" to the right");
  if (t.toLeftFiles > 0)
    parts << files(t.toLeftFiles, t.toLeftBytes) + QStringLiteral(" to the left");
  if (t.replaced > 0)
    parts << QStringLiteral("%1 replaced (the older ones to the trash)").arg(t.replaced);
  if (t.deleted > 0) parts << QStringLiteral("%1 deleted (to the trash)").arg(t.deleted);
  if (t.skipped > 0) parts << QStringLiteral("%1 left as they are").arg(t.skipped);
  return parts.join(QStringLiteral(", ")) + u'.';
}

QString SyncPlan::ActionText(SyncAction action) {
  switch (action) {
    case SyncAction::Skip:
      return QStringLiteral("Leave");
    case SyncAction::CopyToRight:
      return QStringLiteral("Copy →");
    case SyncAction::CopyToLeft:
      return QStringLiteral("← Copy");
    case SyncAction::DeleteLeft:
      return QStringLiteral("Delete left");
    case SyncAction::DeleteRight:
      return QStringLiteral("Delete right");
  }
  return {};
}

// sources and targets are lists that belong together by position, so each copy must add to both.
// Skipped rows add nothing, and a plan of skips alone gives a request with all three lists empty.
FileOpRequest SyncPlan::Request() const {
  FileOpRequest request;
  request.kind = FileOpKind::Sync;
  request.label = QStringLiteral("Synchronise of “%1” and “%2”")
                      .arg(DecodeFileName(BaseName(leftDir_)), DecodeFileName(BaseName(rightDir_)));
  for (const SyncRow& row : rows_) {
    const QByteArray left = JoinPath(leftDir_, row.item.rel);
    const QByteArray right = JoinPath(rightDir_, row.item.rel);
    switch (row.action) {
      case SyncAction::Skip:
        break;
      case SyncAction::CopyToRight:
        // An item already at the target is listed for the trash as well as being the target. With
        // docs/a.txt on both sides, copying right puts the right path in syncTrash and targets,
        // and the left one in sources.
        if (row.item.inRight) request.syncTrash << right;
        request.sources << left;
        request.targets << right;
        break;
      case SyncAction::CopyToLeft:
        if (row.item.inLeft) request.syncTrash << left;
        request.sources << right;
        request.targets << left;
        break;
      // Deletions have no source or target; their path goes to syncTrash alone.
      case SyncAction::DeleteLeft:
        request.syncTrash << left;
        break;
      case SyncAction::DeleteRight:
        request.syncTrash << right;
        break;
    }
  }
  return request;
}
