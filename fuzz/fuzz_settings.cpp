// The whole settings load on any file: the window loads it (a conversion
// error is the one failure allowed), saves, and the saved file must load
// without any error.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"

namespace {

QString SettingsPath() {
  // tmpfs where there is one: every save syncs the file.
  const QString base =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return base + QStringLiteral("/hexapane-fuzz-%1.ini").arg(QCoreApplication::applicationPid());
}

TMain* Window() {
  static TMain* window = [] {
    FuzzApplication();
    Screen->WorkAreaProvider = [] { return QRect(0, 0, 800, 600); };
    auto* m = new TMain(nullptr);
    Main = m;
    m->SetSettingsFileName(SettingsPath());
    m->DoCreate();
    return m;
  }();
  return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMain* m = Window();
  const QString path = m->SettingsFileName();
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  try {
    m->LoadSettings();
  } catch (const EConvertError&) {
  }
  m->SaveSettings();
  m->LoadSettings();  // what was saved loads without an error
  // No folder listing piles up between inputs.
  for (TVirtualExplorerListviewEx* L : ListViews) L->SetActive(false);
  QCoreApplication::processEvents();
  return 0;
}
