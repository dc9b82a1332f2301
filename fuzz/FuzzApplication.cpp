/*
 * Builds one application object on the first call and returns the same pointer from then on, with
 * message boxes that show nothing.
 */
#include "FuzzApplication.h"

#include <QByteArray>
#include <QString>

#include "platform/vcl/Application.h"

TApplication* FuzzApplication() {
  static TApplication* app = [] {
    // Qt picks its platform while the application is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    auto* a = new TApplication(argc, argv);
    a->SetTitle(QStringLiteral("Hexapane"));
    a->MessageBox = [](const QString&, const QString&) {};
    return a;
  }();
  return app;
}
