/*
 * Builds a modal form from a connection request and turns what the user entered into a reply. A
 * row is made just for what the request asks for, so a null widget pointer means "not asked", and
 * the code that reads or disables the fields tests for it. Ask runs the dialog and then collects
 * the reply; AskChoice is separate and uses a plain message box.
 */
#include "platform/shell/view/MountPasswordDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TMountPasswordDialog::TMountPasswordDialog(const MountPasswordRequest& request, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MountPasswordDialog"));
  setWindowTitle(tr("Connect"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(request.message, this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* form = new QFormLayout;
  if (request.anonymousAllowed) {
    anonymous_ = new QCheckBox(tr("Connect &anonymously"), this);
    form->addRow(anonymous_);
  }
  if (request.needUser) {
    user_ = new QLineEdit(request.user, this);
    user_->setObjectName(QStringLiteral("User"));
    form->addRow(tr("&User:"), user_);
  }
  if (request.needDomain) {
    domain_ = new QLineEdit(request.domain, this);
    domain_->setObjectName(QStringLiteral("Domain"));
    form->addRow(tr("&Domain:"), domain_);
  }
  if (request.needPassword) {
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Password"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&Password:"), password_);
  }
  layout->addLayout(form);
  if (request.savingSupported) {
    forget_ = new QRadioButton(tr("&Forget the password at once"), this);
    session_ = new QRadioButton(tr("Remember it until I &log out"), this);
    forever_ = new QRadioButton(tr("Remember it in the &keyring"), this);
    session_->setChecked(true);
    // The three buttons share the dialog as parent, which makes them exclusive without a button
    // group.
    for (QRadioButton* b : {forget_, session_, forever_}) layout->addWidget(b);
  }
  if (anonymous_) {
    connect(anonymous_, &QCheckBox::toggled, this, [this](bool on) {
      for (QLineEdit* e : {user_, domain_, password_})
        if (e) e->setEnabled(!on);
    });
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->addButton(tr("C&onnect"), QDialogButtonBox::AcceptRole)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The cursor goes to the first thing still to be typed: with a user name already filled in, or
  // no user field, that is the password; with an empty user field it is the user.
  if (password_ && (!user_ || !request.user.isEmpty()))
    password_->setFocus();
  else if (user_)
    user_->setFocus();
}

// The fields are read even after a cancel or with the anonymous box ticked, so callers must look
// at `given` and `anonymous` before using the texts.
MountPasswordReply TMountPasswordDialog::Reply() const {
  MountPasswordReply reply;
  reply.given = result() == QDialog::Accepted;
  reply.anonymous = anonymous_ && anonymous_->isChecked();
  if (user_) reply.user = user_->text();
  if (domain_) reply.domain = domain_->text();
  if (password_) reply.password = password_->text();
  if (forever_ && forever_->isChecked()) reply.remember = MountPasswordReply::Remember::Forever;
  if (session_ && session_->isChecked()) reply.remember = MountPasswordReply::Remember::ForSession;
  return reply;
}

MountPasswordReply TMountPasswordDialog::Ask(const MountPasswordRequest& request, QWidget* parent) {
  TMountPasswordDialog dialog(request, parent);
  dialog.exec();
  return dialog.Reply();
}

int TMountPasswordDialog::AskChoice(const QString& message, const QStringList& choices,
                                    QWidget* parent) {
  QMessageBox box(QMessageBox::Question, tr("Connect"), message, QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("MountQuestion"));
  QList<QAbstractButton*> buttons;
  // Buttons are kept in the order of `choices`, so the clicked one's position is the answer: the
  // second choice gives 1. Pointers are compared, so equal texts stay distinct.
  for (const QString& c : choices) buttons << box.addButton(c, QMessageBox::ActionRole);
  box.exec();
  return int(buttons.indexOf(box.clickedButton()));
}
