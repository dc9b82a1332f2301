#pragma once
// What a location asks while it connects, as our own dialogs: the
// password (with the user and domain when the server wants them, logging in
// anonymously where it may, and whether the desktop's keyring remembers it,
// as GVfs offers), and a question with choices (an unknown host key).
#include <QDialog>

#include "platform/shell/locations/LocationMount.h"

class QLineEdit;
class QCheckBox;
class QRadioButton;

class TMountPasswordDialog : public QDialog {
  Q_OBJECT
 public:
  TMountPasswordDialog(const MountPasswordRequest& request, QWidget* parent);
  MountPasswordReply Reply() const;

  static MountPasswordReply Ask(const MountPasswordRequest& request, QWidget* parent);
  // The index of the choice made, -1 when closed.
  static int AskChoice(const QString& message, const QStringList& choices, QWidget* parent);

 private:
  QLineEdit* user_ = nullptr;
  QLineEdit* domain_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* anonymous_ = nullptr;
  QRadioButton* forget_ = nullptr;
  QRadioButton* session_ = nullptr;
  QRadioButton* forever_ = nullptr;
};
