/*
 * Looks at a folder model after its own signals and keeps the first fault found. The signals lead
 * to CheckSoon(), which queues one look at the model, and a failed look ends in Record().
 * Re-layouts get a check of their own: HoldPersistent() notes the item of each persistent index
 * beforehand, and ComparePersistent() looks again afterwards.
 */
#include "CheckedModel.h"

CheckedModel::CheckedModel(QObject* parent) : FolderModel(parent) {
  // Only the pointer is kept until the queued look, so `after` must be a string literal.
  const auto soon = [this](const char* after) { return [this, after] { CheckSoon(after); }; };
  connect(this, &QAbstractItemModel::rowsInserted, this, soon("rowsInserted"));
  connect(this, &QAbstractItemModel::rowsRemoved, this, soon("rowsRemoved"));
  connect(this, &QAbstractItemModel::rowsMoved, this, soon("rowsMoved"));
  connect(this, &QAbstractItemModel::dataChanged, this, soon("dataChanged"));
  connect(this, &QAbstractItemModel::modelReset, this, soon("modelReset"));
  connect(this, &FolderModel::loadStarted, this, soon("loadStarted"));
  connect(this, &FolderModel::firstBatch, this, soon("firstBatch"));
  connect(this, &FolderModel::loadFinished, this, soon("loadFinished"));
  connect(this, &FolderModel::loadFailed, this, soon("loadFailed"));
  connect(this, &FolderModel::folderVanished, this, soon("folderVanished"));
  connect(this, &FolderModel::sorted, this, soon("sorted"));
  connect(this, &FolderModel::changesApplied, this, soon("changesApplied"));
  connect(this, &FolderModel::renamed, this, soon("renamed"));
  connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { HoldPersistent(); });
  connect(this, &QAbstractItemModel::layoutChanged, this, [this] {
    ComparePersistent();
    CheckSoon("layoutChanged");
  });
}

bool CheckedModel::Check(QString* why) const {
  if (!firstFault_.isEmpty()) {
    *why = firstFault_;
    return false;
  }
  return IsConsistent(why);
}

// In the middle of a step the model may be half way (a row changed, not yet
// moved to its place): it is looked at when the step is over, at the next
// pass of the event loop.
void CheckedModel::CheckSoon(const char* after) {
  // Signals that come before the queued look share it, and the fault names the first of them:
  // rowsInserted followed by sorted reports "after rowsInserted".
  if (queuedAfter_) return;
  queuedAfter_ = after;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the look, so that a signal from here on queues a new one.
        const char* after = std::exchange(queuedAfter_, nullptr);
        QString why;
        if (!IsConsistent(&why)) Record(QStringLiteral("after %1: %2").arg(after, why));
      },
      Qt::QueuedConnection);
}

void CheckedModel::Record(const QString& fault) {
  if (firstFault_.isEmpty()) firstFault_ = fault;
}

void CheckedModel::HoldPersistent() {
  held_.clear();
  // Stored as persistent indexes, so the re-layout moves them too; plain ones would keep the old
  // row.
  for (const QModelIndex& i : persistentIndexList()) held_.emplace_back(i, ItemNamespace(i));
}

void CheckedModel::ComparePersistent() {
  for (const auto& [index, item] : held_) {
    if (index.isValid() && ItemNamespace(index) != item) {
      Record(QStringLiteral("a re-layout moved the persistent index of %1 to row %2, %3")
                 .arg(item.GetNameForParsing())
                 .arg(index.row())
                 .arg(ItemNamespace(index).GetNameForParsing()));
    }
  }
  held_.clear();
}
