#pragma once
// "Open With → Other Application…": every application the desktop shows,
// with a filter, or a command of the user's; the choice can be made the
// default for the files' type. The dialog only asks; the pane's commands
// remember the choice and start it.
#include <QDialog>

#include "platform/shell/core/Applications.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TOpenWithDialog : public QDialog {
  Q_OBJECT
 public:
  // `what`: the file's name, or "3 items"; `typeName`: its type as people
  // know it ("Zip archive").
  TOpenWithDialog(const QString& what, const QString& typeName,
                  const QList<TApplicationInfo>& applications, QWidget* parent);

  // The chosen application's id, or "" when a command was typed.
  QString ApplicationId() const;
  QString Command() const;
  bool AsDefault() const;
  // Tests choose as a user would.
  void SetFilter(const QString& text);
  void SetCommand(const QString& text);
  QListWidget* List() const { return list_; }

 private:
  void Filter(const QString& text);
  void UpdateOk();

  QListWidget* list_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLineEdit* command_ = nullptr;
  QCheckBox* asDefault_ = nullptr;
  QPushButton* ok_ = nullptr;
};
