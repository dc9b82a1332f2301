#pragma once
// What synchronising two compared folders would do, row by row: copy an
// item to the other side (replacing an older one there), delete an extra,
// or leave it. Each row may be changed among the actions that make sense for
// it; Totals is the dry run (counts and bytes), and Request the one
// operation that applies it all through the file-operation queue, undone
// in one step. Widget-free.
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/model/FolderCompare.h"

enum class SyncAction { Skip, CopyToRight, CopyToLeft, DeleteLeft, DeleteRight };

// Which way the folders are made alike.
enum class SyncDirection {
  Both,         // what is missing or older on either side comes from the other
  LeftToRight,  // the right folder becomes like the left one
  RightToLeft,
};

struct SyncRow {
  CompareItem item;
  SyncAction action = SyncAction::Skip;
  // The actions this row may take: Skip, then the copies and deletes that
  // its sides allow.
  QList<SyncAction> Choices() const;
  // Replacing an item on the other side (not only adding one).
  bool Replaces() const;
  // Files and bytes the row's action copies.
  qint64 Files() const;
  qint64 Bytes() const;
};

class SyncPlan {
 public:
  // The plan for a comparison: a row for every item that differs, except
  // folders on both sides (their items have rows of their own). With
  // `deleteExtras`, a one-way plan deletes what the target side has and the
  // source lacks; otherwise it leaves it.
  static SyncPlan FromComparison(const CompareResult& result, SyncDirection direction,
                                 bool deleteExtras);

  const QByteArray& LeftDir() const { return leftDir_; }
  const QByteArray& RightDir() const { return rightDir_; }
  const QList<SyncRow>& Rows() const { return rows_; }
  // False (and nothing changed) when the row cannot take that action.
  bool SetAction(int row, SyncAction action);

  // The dry run.
  struct Totals {
    qint64 toRightFiles = 0, toRightBytes = 0;
    qint64 toLeftFiles = 0, toLeftBytes = 0;
    qint64 replaced = 0;  // items on the other side that go to the trash for newer ones
    qint64 deleted = 0;   // extras that go to the trash
    qint64 skipped = 0;   // rows left as they are
    bool Nothing() const { return toRightFiles + toLeftFiles + replaced + deleted == 0; }
  };
  Totals Count() const;
  // "12 files (3.4 MB) to the right, 2 to the left, 1 replaced, 3 deleted".
  static QString Describe(const Totals& totals);
  static QString ActionText(SyncAction action);

  // The one operation (kind Sync); no sources and no trash when nothing is
  // to be done.
  FileOpRequest Request() const;

 private:
  QByteArray leftDir_, rightDir_;
  QList<SyncRow> rows_;
};
