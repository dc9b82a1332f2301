#include "platform/shell/view/FileOpsHost.h"

#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpProgressWindow.h"
#include "platform/shell/view/FileOpQuestionDialog.h"

void AttachFileOperationsWindow(QWidget* window) {
  FileOperations* operations = ProgramFileOperations();
  // A tool window over the main window; it shows itself after the delay.
  auto* progress = new TFileOpProgressWindow(operations, window);
  progress->setObjectName(QStringLiteral("FileOpProgress"));
  TFileOpQuestionDialog::AnswerWithDialogs(operations, window);
}
