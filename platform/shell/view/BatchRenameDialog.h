#pragma once
// TBatchRenameDialog: the rules of a batch rename and their preview (old
// name, new name, what stands in the way), shown as they are typed. It
// only shows BatchRename's work; Rename is offered only when nothing
// stands in the way, and then the dialog is accepted with the renames to
// make (Renames). It does not block the program.
#include <QDialog>
#include <memory>

#include "platform/shell/model/BatchRename.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TBatchRenamePreview;

class TBatchRenameDialog : public QDialog {
  Q_OBJECT
 public:
  TBatchRenameDialog(QList<BatchRenameItem> items, QSet<QByteArray> folderNames, QWidget* parent);
  ~TBatchRenameDialog() override;

  // The rules as the fields give them; setting them fills the fields.
  BatchRenameRules Rules() const;
  void SetRules(const BatchRenameRules& rules);
  const BatchRename& Preview() const { return *rename_; }
  // What the Rename button would start, for the items of `dir`.
  QList<std::pair<QByteArray, QByteArray>> Renames(const QByteArray& dir) const {
    return rename_->Renames(dir);
  }

 private:
  void RulesEdited();

  std::unique_ptr<BatchRename> rename_;
  bool filling_ = false;  // SetRules is filling the fields
  QLineEdit* find_;
  QLineEdit* replace_;
  QCheckBox* regex_;
  QCheckBox* matchCase_;
  QLineEdit* pattern_;
  QSpinBox* start_;
  QSpinBox* step_;
  QSpinBox* digits_;
  QComboBox* dateFormat_;
  QComboBox* case_;
  QComboBox* extension_;
  QLineEdit* newExtension_;
  QTableView* table_;
  TBatchRenamePreview* preview_;
  QLabel* summary_;
  QPushButton* apply_;
};
