#pragma once
// The program's one file-operation queue. Every pane, the clipboard, drag
// and drop and undo use the same FileOperations, so operations run one
// after another and Ctrl+Z undoes the last one wherever it was started.
// The main window attaches the progress window and the question dialogs;
// tests install an instance of their own (with an injected file system)
// and answer its questions themselves.
class QWidget;
class FileOperations;

// The instance in use; created on first use (without dialogs) when none
// was installed.
FileOperations* ProgramFileOperations();
// Installs `operations` (not owned; nullptr: back to the built-in one).
void SetProgramFileOperations(FileOperations* operations);
// Shows the progress window and asks the questions in dialogs over `window`.
void AttachFileOperationsWindow(QWidget* window);
