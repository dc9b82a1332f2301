// Hexapane's process entry: the application object, the main window and the
// message loop. The exit code is always 0.
#include "mainwindow/MainImpl.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  try {
    try {
      Application->Initialize();
      Application->SetTitle(QStringLiteral("Hexapane"));
      Application->CreateForm(Main);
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
