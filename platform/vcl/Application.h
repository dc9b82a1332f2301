#pragma once
// TApplication: the title, the form creation, the message loop and the error
// box. An exception that leaves a handler, a timer tick or the menu is shown
// in a box captioned with the title, and the program goes on.
#include <QRect>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QApplication;
class TForm;

class TApplication {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication();

  void Initialize() {}
  QString Title() const { return title_; }
  void SetTitle(const QString& t);

  // Creates a form; the first one becomes the main form. `ref` is assigned
  // before the form's creation handler runs.
  template <typename T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>(nullptr);
    ref = form.get();
    AdoptForm(std::move(form));
  }
  TForm* MainForm() const { return mainForm_; }
  // Shows the main form and runs the message loop until it closes.
  void Run();
  void Terminate();

  // Shows the exception being handled (call from a catch block): EAbort is
  // dropped, an Exception shows its message, anything else an empty box.
  void HandleException();
  // The error box: the message with a full stop added when its last
  // character is above '.', captioned with the title.
  void ShowException(const QString& message);
  static QString ErrorText(const QString& message);

  // An error with a way out: the message, the question under it and two
  // buttons; true when the user chose `yes`. Captioned with the title.
  bool AskErrorQuestion(const QString& message, const QString& question, const QString& yes,
                        const QString& no);

  // Tests replace the boxes with recorders; QuestionBox gives the answer.
  std::function<void(const QString& caption, const QString& text)> MessageBox;
  std::function<bool(const QString& caption, const QString& text)> QuestionBox;

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  std::unique_ptr<QApplication> app_;
  QString title_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
};

// The process's application object; null before it exists.
extern TApplication* Application;

// Runs a handler; an exception that leaves it goes to the error box.
void RunHandler(const std::function<void()>& handler);

// The screen: its work area (the primary screen less panels and docks).
class TScreen {
 public:
  int WorkAreaWidth() const { return WorkAreaRect().width(); }
  int WorkAreaHeight() const { return WorkAreaRect().height(); }
  QRect WorkAreaRect() const;
  // Tests inject a work area (or a provider that throws).
  std::function<QRect()> WorkAreaProvider;
};
extern TScreen* Screen;
