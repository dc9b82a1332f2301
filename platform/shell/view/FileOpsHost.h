#pragma once
// The windows of the program's file-operation queue (ProgramFileOperations,
// fileops/FileOperations.h): its progress window and its questions.
class QWidget;

// Shows the progress window and asks the questions in dialogs over `window`.
void AttachFileOperationsWindow(QWidget* window);
