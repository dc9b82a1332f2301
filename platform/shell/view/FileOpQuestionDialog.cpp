/*
 * Puts a question from a running file operation to the user and hands the choice back through the
 * question's Answer. AnswerWithDialogs opens a dialog for each question asked; the constructor
 * offers buttons to suit an error or a name already taken, and a click goes through Choose.
 * Closing or destroying the dialog without a choice counts as Cancel, and answered_ keeps a second
 * answer from being sent.
 */
#include "platform/shell/view/FileOpQuestionDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/fileops/FileOperations.h"

namespace {

// A folder is described by its time alone; the size passed for it is ignored.
QString Describe(bool isDir, qint64 size, qint64 mtime) {
  const QString when = FormatDateTime(mtime * 1000);
  return isDir ? QStringLiteral("folder, modified %1").arg(when)
               : QStringLiteral("%1, modified %2").arg(FormatDataSize(size), when);
}

}  // namespace

TFileOpQuestionDialog::TFileOpQuestionDialog(const FileOpQuestion& question, QWidget* parent)
    : QDialog(parent), question_(question) {
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // The order of these calls is the order of the buttons from left to right. The click handler
  // copies the answer, as the parameter is gone by the time of a click.
  auto add = [&](FileOpAnswer answer, const QString& text) {
    auto* b = new QPushButton(text, this);
    buttons_[answer] = b;
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, answer] { Choose(answer); });
  };
  if (question.kind == FileOpQuestion::Error) {
    setWindowTitle(QStringLiteral("Error"));
    text_ = question.message;
    add(FileOpAnswer::Retry, QStringLiteral("Retry"));
    add(FileOpAnswer::Skip, QStringLiteral("Skip"));
    add(FileOpAnswer::Cancel, QStringLiteral("Cancel"));
    applyToAll_ = new QCheckBox(QStringLiteral("Skip all errors"), this);
  } else {
    const bool merge = question.kind == FileOpQuestion::FolderMerge;
    setWindowTitle(merge ? QStringLiteral("Folder Exists") : QStringLiteral("Item Exists"));
    text_ = question.message +
            QStringLiteral("\n\nExisting: %1\nNew: %2")
                .arg(Describe(question.targetIsDir, question.targetSize, question.targetMtime),
                     Describe(question.sourceIsDir, question.sourceSize, question.sourceMtime));
    // Said on the button too: this Replace cannot be undone.
    add(FileOpAnswer::Replace, merge                     ? QStringLiteral("Merge")
                               : question.replaceDeletes ? QStringLiteral("Replace for Good")
                                                         : QStringLiteral("Replace"));
    add(FileOpAnswer::Skip, QStringLiteral("Skip"));
    add(FileOpAnswer::KeepBoth, QStringLiteral("Keep Both"));
    applyToAll_ = new QCheckBox(QStringLiteral("Apply to all"), this);
  }
  auto* label = new QLabel(text_, this);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  layout->addWidget(label);
  layout->addWidget(applyToAll_);
  layout->addLayout(buttons);
  // Enter never throws anything away.
  buttons_[FileOpAnswer::Skip]->setDefault(true);
}

// Covers a dialog deleted without being closed, for instance along with its parent, where done()
// doesn't run.
TFileOpQuestionDialog::~TFileOpQuestionDialog() {
  if (!answered_) question_.Answer(FileOpAnswer::Cancel);
}

// Null for an answer this question doesn't offer, such as KeepBoth on an error.
QPushButton* TFileOpQuestionDialog::Button(FileOpAnswer answer) const {
  auto it = buttons_.find(answer);
  return it == buttons_.end() ? nullptr : it->second;
}

QString TFileOpQuestionDialog::Text() const {
  return text_;
}

void TFileOpQuestionDialog::Choose(FileOpAnswer answer) {
  // Set before accept(), which ends in done(): that would otherwise send Cancel after the real
  // answer.
  answered_ = true;
  question_.Answer(answer, applyToAll_->isChecked());
  accept();
}

// QDialog brings both accept() and reject() through here, so this one check covers every way of
// closing.
void TFileOpQuestionDialog::done(int r) {
  // Closed with Esc or the window's button: stop the operation.
  if (!answered_) {
    answered_ = true;
    question_.Answer(FileOpAnswer::Cancel);
  }
  QDialog::done(r);
}

// The parent must not be null, as it is also the context of the connection, which ends when the
// parent is destroyed. Call it once per parent, or each question opens several dialogs.
void TFileOpQuestionDialog::AnswerWithDialogs(FileOperations* operations, QWidget* parent) {
  QObject::connect(operations, &FileOperations::questionAsked, parent,
                   [parent](quint64, const FileOpQuestion& question) {
                     auto* dialog = new TFileOpQuestionDialog(question, parent);
                     // show() returns at once and no pointer is kept, so the dialog has to delete
                     // itself when closed.
                     dialog->setAttribute(Qt::WA_DeleteOnClose);
                     dialog->setWindowModality(Qt::WindowModal);
                     dialog->show();
                   });
}
