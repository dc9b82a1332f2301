/*
 * Builds a dialog with two ways to answer, a row of the application list or a typed command, and
 * keeps at most one of them in force. Choosing a row empties the command, and typing a command
 * drops the chosen row. Typing in the filter hides rows and moves the choice to the first row
 * left. Each of these changes ends in UpdateOk, which asks the same getters the caller reads after
 * the dialog closes.
 */
#include "platform/shell/view/OpenWithDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TOpenWithDialog::TOpenWithDialog(const QString& what, const QString& typeName,
                                 const QList<TApplicationInfo>& applications, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("OpenWithDialog"));
  setWindowTitle(tr("Open With"));
  auto* layout = new QVBoxLayout(this);
  // Both values go in through one arg() call, so a "%2" inside a file's name stays as it is
  // instead of being replaced by the type.
  auto* label = new QLabel(typeName.isEmpty() ? tr("Open %1 with:").arg(what)
                                              : tr("Open %1 (%2) with:").arg(what, typeName),
                           this);
  // A name such as "<b>x</b>" must show literally, not as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  layout->addWidget(label);
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("OpenWithFilter"));
  filter_->setPlaceholderText(tr("Type to find an application"));
  filter_->setClearButtonEnabled(true);
  layout->addWidget(filter_);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("OpenWithList"));
  for (const TApplicationInfo& app : applications) {
    auto* item = new QListWidgetItem(
        QIcon::fromTheme(app.iconName,
                         QIcon::fromTheme(QStringLiteral("application-x-executable"))),
        app.name, list_);
    item->setData(Qt::UserRole, app.id);
    item->setToolTip(app.id);
  }
  layout->addWidget(list_, 1);
  auto* commandLabel = new QLabel(tr("Or a command (the files go at its end, or at %f):"), this);
  layout->addWidget(commandLabel);
  command_ = new QLineEdit(this);
  command_->setObjectName(QStringLiteral("OpenWithCommand"));
  commandLabel->setBuddy(command_);
  layout->addWidget(command_);
  asDefault_ = new QCheckBox(typeName.isEmpty() ? tr("Always open files of this type with it")
                                                : tr("Always open %1 files with it").arg(typeName),
                             this);
  asDefault_->setObjectName(QStringLiteral("OpenWithDefault"));
  layout->addWidget(asDefault_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Open);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(filter_, &QLineEdit::textChanged, this, &TOpenWithDialog::Filter);
  // The two handlers set each other off but settle at once: clearing the command sends an empty
  // text, which leaves the row alone, and dropping the row leaves no current item, which leaves
  // the command alone.
  connect(list_, &QListWidget::currentItemChanged, this, [this] {
    if (list_->currentItem()) command_->clear();
    UpdateOk();
  });
  connect(list_, &QListWidget::itemActivated, this, [this] { accept(); });
  connect(command_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) list_->setCurrentItem(nullptr);
    UpdateOk();
  });
  resize(420, 480);
  UpdateOk();
  filter_->setFocus();
}

// A row hidden by the filter can still be the current one. It counts as no choice, so the dialog
// can't return an application the user doesn't see.
QString TOpenWithDialog::ApplicationId() const {
  QListWidgetItem* item = list_->currentItem();
  return item && !item->isHidden() ? item->data(Qt::UserRole).toString() : QString();
}

QString TOpenWithDialog::Command() const {
  return command_->text().trimmed();
}

bool TOpenWithDialog::AsDefault() const {
  return asDefault_->isChecked();
}

void TOpenWithDialog::SetFilter(const QString& text) {
  filter_->setText(text);
}

void TOpenWithDialog::SetCommand(const QString& text) {
  command_->setText(text);
}

void TOpenWithDialog::Filter(const QString& text) {
  QListWidgetItem* first = nullptr;
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive) ||
                       item->data(Qt::UserRole).toString().contains(text, Qt::CaseInsensitive);
    item->setHidden(!shown);
    // Rows keep the caller's order, so the choice falls on the first match. It is skipped while a
    // command is typed, because selecting a row would erase that command.
    if (shown && !first) first = item;
  }
  // The best match is chosen: Enter opens with it.
  if (!text.isEmpty() && first && command_->text().isEmpty()) list_->setCurrentItem(first);
  UpdateOk();
}

void TOpenWithDialog::UpdateOk() {
  // Command() is trimmed, so a command of spaces alone leaves Open disabled, even though typing it
  // has already dropped the chosen row.
  ok_->setEnabled(!ApplicationId().isEmpty() || !Command().isEmpty());
}
