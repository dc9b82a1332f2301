/*
 * Owns the forms and the QApplication, and turns exceptions into error boxes instead of letting
 * them end the program. Exceptions arrive by two paths, the guarded event dispatch and RunHandler,
 * and both call HandleException from inside a catch block through the global Application pointer.
 * The boxes go to the MessageBox and QuestionBox hooks when these are set, otherwise to modal Qt
 * dialogs.
 */
#include "platform/vcl/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Form.h"

TApplication* Application = nullptr;

namespace {

TScreen theScreen;

// Events are the last line of defence: an exception that leaves any event
// handler is shown like one from a handler, and the loop goes on.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (Application) Application->HandleException();
      return false;
    }
  }
};

}  // namespace
TScreen* Screen = &theScreen;

TApplication::TApplication(int& argc, char** argv) {
  // With a QApplication already present, app_ stays null and events do not pass through the guard;
  // only RunHandler then catches.
  if (!QApplication::instance()) app_ = std::make_unique<GuardedApplication>(argc, argv);
  Application = this;
}

TApplication::~TApplication() {
  // Widgets must be destroyed before app_, and their handlers may still need the global pointer
  // cleared below.
  forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const QString& t) {
  title_ = t;
  QGuiApplication::setApplicationDisplayName(QString());
  QCoreApplication::setApplicationName(t);
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* f = form.get();
  forms_.push_back(std::move(form));
  // Set before DoCreate, so the first form's OnCreate already finds MainForm().
  if (!mainForm_) mainForm_ = f;
  f->DoCreate();
}

void TApplication::Run() {
  if (!mainForm_) return;
  mainForm_->Show();
  QApplication::exec();
}

void TApplication::Terminate() {
  QCoreApplication::quit();
}

QString TApplication::ErrorText(const QString& message) {
  // Compares character codes: a final 'd' (0x64) gains a stop, while '.' (0x2E), '!' (0x21) and
  // ')' (0x29) do not.
  if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
  return message;
}

void TApplication::ShowException(const QString& message) {
  const QString text = ErrorText(message);
  if (MessageBox) {
    MessageBox(title_, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok);
  box.exec();
}

bool TApplication::AskErrorQuestion(const QString& message, const QString& question,
                                    const QString& yes, const QString& no) {
  const QString text = ErrorText(message) + QStringLiteral("\n\n") + question;
  if (QuestionBox) return QuestionBox(title_, text);
  QMessageBox box(QMessageBox::Warning, title_, text);
  QPushButton* yesButton = box.addButton(yes, QMessageBox::DestructiveRole);
  QPushButton* noButton = box.addButton(no, QMessageBox::RejectRole);
  // Enter and Esc keep things as they are; the way out is chosen on purpose.
  box.setDefaultButton(noButton);
  box.setEscapeButton(noButton);
  box.exec();
  return box.clickedButton() == yesButton;
}

void TApplication::HandleException() {
  try {
    // Rethrows the exception in flight to sort it by type; with none in flight this terminates the
    // program. EAbort must be caught before its base Exception, or it would show a box.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    ShowException(e.Message());
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowException(QString());
  }
}

void RunHandler(const std::function<void()>& handler) {
  try {
    // The caller is not told of a failure: if OnClose throws before setting its action,
    // TForm::closeEvent goes on with caFree.
    handler();
  } catch (...) {
    if (Application)
      Application->HandleException();
    else
      qWarning("unhandled exception in a handler");
  }
}

QRect TScreen::WorkAreaRect() const {
  if (WorkAreaProvider) return WorkAreaProvider();
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
  return QRect(0, 0, 1024, 768);
}
