/*
 * Points the process at a temporary account and builds a real main window for each test, so that
 * the window's handlers run against templates and folders the test controls. TTestAccount::Make
 * has to succeed before the path getters or a window are used, because the getters read a pointer
 * that Make fills in. The pane helpers run the event loop until a listing settles, and the menu
 * helpers fill the popup menu without showing it.
 */
#include "MainFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "MainWindowSetup.h"
#include "mainwindow/Registry.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"

namespace {
// Null until Make runs; it then points at Make's static folder and does not own it.
QTemporaryDir* accountDir = nullptr;
}

// The folder is a function-local static, so a second call reuses it, and it lasts until the
// process ends.
bool TTestAccount::Make() {
  static QTemporaryDir dir;
  accountDir = &dir;
  if (!dir.isValid()) return false;
  const QDir d(dir.path());
  if (!d.mkpath(".config") || !d.mkpath("Templates") || !d.mkpath(".local/share/templates") ||
      !d.mkpath("Desktop"))
    return false;
  QFile dirs(dir.path() + "/.config/user-dirs.dirs");
  if (!dirs.open(QIODevice::WriteOnly)) return false;
  // $HOME is written literally; whoever reads the file expands it with the value set below.
  dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_TEMPLATES_DIR=\"$HOME/Templates\"\n");
  dirs.close();
  qputenv("HOME", QFile::encodeName(dir.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/.config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/.local/share"));
  // This folder is never created, so no system-wide templates can mix with those of the test.
  qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path() + "/no-system-data"));
  return true;
}

QString TTestAccount::Home() const {
  return accountDir->path();
}
QString TTestAccount::TemplatesFolder() const {
  return Home() + "/Templates";
}
QString TTestAccount::DescriptionsFolder() const {
  return Home() + "/.local/share/templates";
}

// False when the scan is still pending after 10 seconds.
bool TTestAccount::Rescanned() {
  TTemplateCatalog& c = TTemplateCatalog::Instance();
  c.Rescan();
  return QTest::qWaitFor([&] { return !c.ScanPending(); }, 10000);
}

void TMainFixture::Create() {
  // The recorder is installed before the window is built, so boxes raised during creation are
  // caught too.
  testsupport::RecordMessageBoxes(&boxes_);
  testsupport::UseWorkArea();
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  main_->DoCreate();
  main_->RefreshTimer->Tick();
}

void TMainFixture::Destroy() {
  testsupport::DestroyMain(main_);
}

bool Listed(TVirtualExplorerListviewEx* lv) {
  return QTest::qWaitFor([&] { return !lv->Model()->IsLoading() && !lv->Model()->IsSorting(); },
                         10000);
}

bool ShowFolder(TVirtualExplorerListviewEx* lv, const QString& folder) {
  lv->BrowseTo(TNamespace::FromPath(folder));
  return Listed(lv);
}

// With Left 100 and Width 200, dx -1 gives 299, the last pixel, while dx 200 gives 300, the first
// one outside.
QPoint PointInPane(TVirtualExplorerListviewEx* lv, int dx, int dy) {
  auto* panel = static_cast<TControl*>(lv->parentWidget());
  const int x = dx >= 0 ? panel->Left() + dx : panel->Left() + panel->Width() + dx;
  const int y = dy >= 0 ? panel->Top() + dy : panel->Top() + panel->Height() + dy;
  return panel->parentWidget()->mapToGlobal(QPoint(x, y));
}

QStringList NewCaptions(TMain* m) {
  QStringList captions;
  for (int i = 0; i < m->MINew->Count(); ++i) captions << m->MINew->Items(i)->Caption();
  return captions;
}

bool OpenMenuAt(TMain* m, QPoint p) {
  bool opened = false;
  RunHandler([&] {
    m->PopupMenu->Prepare(p.x(), p.y());
    // Reached only if Prepare returns normally; an exception leaves the result false.
    opened = true;
  });
  return opened;
}

bool OpenMenuOver(TMain* m, TVirtualExplorerListviewEx* lv) {
  // A right-click opens the menu only on panes that have it.
  if (lv->PopupMenu() != m->PopupMenu) return false;
  return OpenMenuAt(m, PointInPane(lv, 40, 60));
}

TMenuItem* NewEntry(TMain* m, const QString& caption) {
  for (int i = 0; i < m->MINew->Count(); ++i)
    if (m->MINew->Items(i)->Caption() == caption) return m->MINew->Items(i);
  return nullptr;
}
