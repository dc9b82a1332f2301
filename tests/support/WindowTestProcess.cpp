// The window's tests run in the program's own application object, whose
// QApplication shows an exception that leaves an event handler in the error
// box. After each class the window's globals go back to their first values.
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QPalette>

#include "TestProcess.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

namespace testsupport {

namespace {

class WindowTestProcess : public TestProcess {
 public:
  WindowTestProcess(int& argc, char** argv) : app_(argc, argv) {
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);  // as QTEST_MAIN
    refreshRate_ = VirtualShellNotifyRefreshRate;
    font_ = QApplication::font();
    palette_ = QApplication::palette();
  }

  void Restore() override {
    Application = &app_;
    app_.MessageBox = nullptr;
    app_.SetTitle(QString());
    Screen->WorkAreaProvider = nullptr;
    VirtualShellNotifyRefreshRate = refreshRate_;
    QGuiApplication::clipboard()->clear();
    QApplication::setFont(font_);
    QApplication::setPalette(palette_);
  }

 private:
  TApplication app_;
  int refreshRate_ = 0;
  QFont font_;
  QPalette palette_;
};

}  // namespace

std::unique_ptr<TestProcess> StartTestProcess(int& argc, char** argv) {
  return std::make_unique<WindowTestProcess>(argc, argv);
}

}  // namespace testsupport
