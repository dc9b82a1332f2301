#include "platform/shell/view/FileOpsHost.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpProgressWindow.h"
#include "platform/shell/view/FileOpQuestionDialog.h"

namespace {

QPointer<FileOperations> installed;
QPointer<FileOperations> builtIn;

}  // namespace

FileOperations* ProgramFileOperations() {
  if (installed) return installed;
  // Owned by the application object, so it is cancelled and waited for
  // before the application goes.
  if (!builtIn) builtIn = new FileOperations(RealFileSystem(), QCoreApplication::instance());
  return builtIn;
}

void SetProgramFileOperations(FileOperations* operations) {
  installed = operations;
}

void AttachFileOperationsWindow(QWidget* window) {
  FileOperations* operations = ProgramFileOperations();
  // A tool window over the main window; it shows itself after the delay.
  auto* progress = new TFileOpProgressWindow(operations, window);
  progress->setObjectName(QStringLiteral("FileOpProgress"));
  TFileOpQuestionDialog::AnswerWithDialogs(operations, window);
}
