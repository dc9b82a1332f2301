// Hexapane's process entry: the application object, the main window and the
// message loop. The exit code is always 0.
#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <filesystem>

#include "app/PaintTrace.h"
#include "mainwindow/MainImpl.h"
#include "platform/shell/fileops/Temporaries.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"

namespace {

// Folders named on the command line, as raw bytes: a name that is not valid
// UTF-8 must still open. The application object has already taken Qt's own
// options out of argv.
QList<QByteArray> StartFolders(int argc, char** argv) {
  QList<QByteArray> folders;
  std::error_code ec;
  const QByteArray cwd = QByteArray::fromStdString(std::filesystem::current_path(ec).string());
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (!arg.isEmpty()) folders << TMain::StartFolderPath(arg, cwd);
  }
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  InstallPaintTraceFromEnvironment();
  temporaries::StartCleanup();  // what a killed copy left, in the background
  try {
    try {
      Application->Initialize();
      Application->SetTitle(QStringLiteral("Hexapane"));
      // The installed theme's icon when there is one, else the built-in one.
      QGuiApplication::setDesktopFileName(QStringLiteral("io.github.hexapane.Hexapane"));
      QApplication::setWindowIcon(
          QIcon::fromTheme(QStringLiteral("io.github.hexapane.Hexapane"),
                           QIcon(QStringLiteral(":/hexapane/hexapane.svg"))));
      Application->CreateForm(Main);
      Main->SetStartFolders(StartFolders(argc, argv));
      Application->Run();
    } catch (const Exception&) {
      throw;
    } catch (...) {
      // Anything that is not one of ours is shown as an empty error box.
      throw Exception(QString());
    }
  } catch (const Exception& e) {
    Application->ShowException(e.Message());
  }
  return 0;
}
