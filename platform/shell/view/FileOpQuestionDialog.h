#pragma once
// The questions a file operation asks while it waits: a name already
// taken (Replace, Skip, Keep Both), a folder that exists (Merge, Skip,
// Keep Both), and an error (Retry, Skip, Cancel), each with "Apply to
// all". The dialog answers the question when a button is pressed; closing
// it cancels the operation. It is shown without a nested event loop.
#include <QDialog>
#include <map>

#include "platform/shell/fileops/FileOpTypes.h"

class QCheckBox;
class QPushButton;
class FileOperations;

class TFileOpQuestionDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TFileOpQuestionDialog(const FileOpQuestion& question, QWidget* parent = nullptr);
  // Answers Cancel if no button was pressed.
  ~TFileOpQuestionDialog() override;

  // The button for `answer`, or nullptr when this question does not offer it.
  QPushButton* Button(FileOpAnswer answer) const;
  QCheckBox* ApplyToAll() const { return applyToAll_; }
  QString Text() const;

  // Shows a dialog for each question `operations` asks, over `parent`.
  static void AnswerWithDialogs(FileOperations* operations, QWidget* parent);

 protected:
  void done(int r) override;

 private:
  void Choose(FileOpAnswer answer);

  FileOpQuestion question_;
  std::map<FileOpAnswer, QPushButton*> buttons_;
  QCheckBox* applyToAll_;
  QString text_;
  bool answered_ = false;
};
