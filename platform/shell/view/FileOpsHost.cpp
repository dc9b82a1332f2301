/*
 * Puts the progress window and the question dialogs over a main window, and decides whether that
 * window may close while file operations run. A close request gets its answer at once; when
 * operations are still running, the answer is false and a question box stays open. The button
 * pressed there goes to the window's CloseGuard, whose callback later calls close() on the window
 * again.
 */
#include "platform/shell/view/FileOpsHost.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/shell/fileops/CloseGuard.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpProgressWindow.h"
#include "platform/shell/view/FileOpQuestionDialog.h"

void AttachFileOperationsWindow(QWidget* window) {
  FileOperations* operations = ProgramFileOperations();
  // A tool window over the main window; it shows itself after the delay.
  auto* progress = new TFileOpProgressWindow(operations, window);
  // ApproveCloseWithOperations finds the progress window by this name.
  progress->setObjectName(QStringLiteral("FileOpProgress"));
  TFileOpQuestionDialog::AnswerWithDialogs(operations, window);
}

bool ApproveCloseWithOperations(QWidget* window, std::function<bool()> save) {
  // Kept as a named child, so that every close request for this window meets the same guard and
  // the choice it holds.
  auto* guard = window->findChild<CloseGuard*>(QStringLiteral("CloseGuard"));
  if (!guard) {
    guard = new CloseGuard(ProgramFileOperations(), window);
    guard->setObjectName(QStringLiteral("CloseGuard"));
  }
  if (guard->MayCloseNow()) return true;
  // A repeated close request brings the open question forward instead of stacking a second one.
  if (auto* asking = window->findChild<QMessageBox*>(QStringLiteral("CloseWithOperations"))) {
    asking->raise();
    return false;
  }
  if (guard->Closing()) return false;  // already going once the work ends
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Close Hexapane"),
                              guard->Question(), QMessageBox::NoButton, window);
  box->setObjectName(QStringLiteral("CloseWithOperations"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  QPushButton* wait = box->addButton(QStringLiteral("Wait"), QMessageBox::RejectRole);
  QPushButton* cancel =
      box->addButton(QStringLiteral("Cancel and Close"), QMessageBox::DestructiveRole);
  QPushButton* finish = box->addButton(QStringLiteral("Close When Done"), QMessageBox::AcceptRole);
  box->setDefaultButton(wait);
  box->setEscapeButton(wait);
  QObject::connect(
      box, &QMessageBox::buttonClicked, window,
      [window, guard, cancel, finish, save = std::move(save)](QAbstractButton* b) {
        if (b != cancel && b != finish) return;
        if (!save()) return;
        QPointer<QWidget> progress = window->findChild<QWidget*>(QStringLiteral("FileOpProgress"));
        if (b == finish) {
          // The progress stays in sight on its own while the window goes.
          if (progress) {
            // setParent hides a widget, so its visibility is read first and restored afterwards.
            const bool shown = progress->isVisible();
            progress->setParent(nullptr, progress->windowFlags());
            if (shown) progress->show();
            // Still the window's to end.
            QWidget* const orphan = progress;
            // The orphan is also the connection's context: if the callback below deletes it first,
            // the connection goes with it and nothing is deleted twice.
            QObject::connect(window, &QObject::destroyed, orphan, [orphan] { delete orphan; });
          }
          window->hide();
        }
        QPointer<QWidget> target = window;
        const bool hidden = b == finish;
        guard->Choose(hidden ? CloseGuard::Choice::Finish : CloseGuard::Choice::Cancel,
                      [target, progress, hidden] {
                        // Only a progress window detached above has no parent; otherwise it is
                        // left to the window that owns it.
                        if (progress && !progress->parent()) delete progress;
                        // A window out of sight closing is no last window closing:
                        // the program ends itself.
                        if (target && target->close() && hidden) QCoreApplication::quit();
                      });
      });
  // The work ends while the question is open: what is left to say.
  QObject::connect(ProgramFileOperations(), &FileOperations::finished, box,
                   [box, guard, cancel, finish] {
                     // With the box as context, this stops once the box is deleted. The renamed
                     // button still takes the Finish path.
                     if (!guard->MayCloseNow()) return;
                     box->setText(QStringLiteral("The file operations have ended."));
                     cancel->hide();
                     finish->setText(QStringLiteral("Close"));
                   });
  box->show();
  return false;
}
