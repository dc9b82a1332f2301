#pragma once
// TSyncDialog: the preview of a synchronisation. One row per item that
// differs, with what is on each side and what will be done; each row's
// action can be changed (the action box, or the arrow keys: Right copies
// to the right, Left to the left, Space leaves it, Delete deletes the side
// that has it), and the dry run under the rows gives the counts and bytes.
// Synchronise accepts the dialog; the caller applies Plan().
#include <QDialog>

#include "platform/shell/model/SyncPlan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TSyncDialog : public QDialog {
  Q_OBJECT
 public:
  TSyncDialog(std::shared_ptr<const CompareResult> comparison, QWidget* parent = nullptr);

  const SyncPlan& Plan() const { return plan_; }
  // Sets the action of the rows (their indexes in the plan) that may take it.
  void SetRowsAction(const QList<int>& rows, SyncAction action);
  void SetDirection(SyncDirection direction, bool deleteExtras);
  QString DryRunText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void ShowRow(int row);
  void ShowTotals();
  QList<int> SelectedRows() const;

  std::shared_ptr<const CompareResult> comparison_;
  SyncPlan plan_;
  QComboBox* direction_ = nullptr;
  QCheckBox* deleteExtras_ = nullptr;
  QTreeWidget* rows_ = nullptr;
  QComboBox* action_ = nullptr;
  QLabel* totals_ = nullptr;
  bool updating_ = false;
};
