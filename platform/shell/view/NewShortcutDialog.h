#pragma once
// Asks for what a new link points to and what it is called. The name
// follows the target's name until the user types one of their own.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TNewShortcutDialog : public QDialog {
  Q_OBJECT
 public:
  // `folder` is where the link will be made (shown, and where browsing starts).
  TNewShortcutDialog(QWidget* parent, const QString& folder);

  QString Target() const;
  QString LinkName() const;
  void SetTarget(const QString& target);
  void SetLinkName(const QString& name);
  QLineEdit* TargetEdit() const { return target_; }
  QLineEdit* NameEdit() const { return name_; }

 private:
  void TargetEdited();
  void Browse();
  void UpdateOk();

  QString folder_;
  QLineEdit* target_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPushButton* ok_ = nullptr;
  bool nameTyped_ = false;
};
