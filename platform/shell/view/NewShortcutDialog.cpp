/*
 * Asks for the target and the name of a symbolic link; making the link is left to the caller,
 * which reads Target and LinkName after acceptance. Until the user types a name, the name field
 * follows the last part of the target. Changes to either field end in UpdateOk, which enables the
 * accepting button only while both are filled.
 */
#include "platform/shell/view/NewShortcutDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TNewShortcutDialog::TNewShortcutDialog(QWidget* parent, const QString& folder)
    : QDialog(parent), folder_(folder) {
  setObjectName(QStringLiteral("NewShortcutDialog"));
  setWindowTitle(tr("New Shortcut"));
  auto* form = new QFormLayout(this);
  auto* where = new QLabel(tr("A link in “%1”.").arg(folder), this);
  where->setWordWrap(true);
  form->addRow(where);

  target_ = new QLineEdit(this);
  target_->setObjectName(QStringLiteral("Target"));
  target_->setPlaceholderText(tr("the file or folder the link points to"));
  auto* browse = new QPushButton(tr("&Browse…"), this);
  browse->setObjectName(QStringLiteral("Browse"));
  auto* row = new QHBoxLayout;
  row->addWidget(target_, 1);
  row->addWidget(browse);
  // A label of its own: a row holding a layout gives its label no buddy.
  auto* targetLabel = new QLabel(tr("&Target:"), this);
  targetLabel->setBuddy(target_);
  form->addRow(targetLabel, row);

  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("Name"));
  form->addRow(tr("&Name:"), name_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(tr("Create Link"));
  form->addRow(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &TNewShortcutDialog::Browse);
  connect(target_, &QLineEdit::textEdited, this, &TNewShortcutDialog::TargetEdited);
  connect(name_, &QLineEdit::textEdited, this, [this] {
    // textEdited fires for the user's typing but not for setText, so a name filled in by
    // TargetEdited does not count as typed. Emptying the field lets the name follow the target
    // again from its next change.
    nameTyped_ = !name_->text().isEmpty();
    UpdateOk();
  });
  UpdateOk();
  resize(480, sizeHint().height());
}

QString TNewShortcutDialog::Target() const {
  return target_->text();
}
QString TNewShortcutDialog::LinkName() const {
  return name_->text().trimmed();
}

void TNewShortcutDialog::SetTarget(const QString& target) {
  target_->setText(target);
  // setText raises no textEdited, so the name and the button are brought up to date by hand.
  TargetEdited();
}

void TNewShortcutDialog::SetLinkName(const QString& name) {
  name_->setText(name);
  nameTyped_ = !name.isEmpty();
  UpdateOk();
}

void TNewShortcutDialog::TargetEdited() {
  if (!nameTyped_) {
    // "/usr/share/doc/" names its link "doc".
    QString t = target_->text();
    while (t.size() > 1 && t.endsWith(u'/')) t.chop(1);
    // A target of "/" keeps its slash in the loop and gives an empty name here, which leaves the
    // button disabled.
    name_->setText(t.section(u'/', -1));
  }
  UpdateOk();
}

void TNewShortcutDialog::Browse() {
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Link Target"), folder_);
  if (!chosen.isEmpty()) SetTarget(chosen);
}

void TNewShortcutDialog::UpdateOk() {
  // LinkName() is trimmed, so a name of blanks alone does not enable the button.
  ok_->setEnabled(!target_->text().isEmpty() && !LinkName().isEmpty());
}
