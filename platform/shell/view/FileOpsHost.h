#pragma once
// The windows of the program's file-operation queue (ProgramFileOperations,
// fileops/FileOperations.h): its progress window and its questions.
#include <functional>

class QWidget;

// Shows the progress window and asks the questions in dialogs over `window`.
void AttachFileOperationsWindow(QWidget* window);

// For the window's close request: true when no file operation runs, and
// the window may close. Otherwise asks over `window` (fileops/CloseGuard.h:
// Wait, Cancel and Close, Close When Done) and returns false; on an answer
// that closes, `save` runs first (false: it failed and said so, and nothing
// else happens), then the window closes once the operations have ended,
// out of sight meanwhile when they are to finish.
bool ApproveCloseWithOperations(QWidget* window, std::function<bool()> save);
