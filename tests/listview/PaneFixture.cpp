/*
 * Builds the temporary folder tree, opens panes over it and reads their rows back as plain
 * strings. OpenPane browses a new pane and waits through Listed, so a test that gets a non-null
 * pane can read its rows at once.
 */
#include "PaneFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

bool Listed(TVirtualExplorerListviewEx* lv) {
  // Runs the event loop while it waits, so that background results can arrive; gives up with false
  // after ten seconds.
  return QTest::qWaitFor([&] { return !lv->Model()->IsLoading() && !lv->Model()->IsSorting(); },
                         10000);
}

QStringList Names(const TVirtualExplorerListviewEx* lv) {
  QStringList names;
  for (int r = 0; r < lv->Model()->rowCount(); ++r)
    names << lv->Model()->index(r, 0).data().toString();
  return names;
}

QString NameOf(const PVirtualNode& node) {
  return node ? node.Index().data().toString() : QString();
}

bool WriteFile(const QString& path, int bytes) {
  QFile f(path);
  // A short write counts as failure. For 0 bytes write returns 0, so echo.txt succeeds.
  return f.open(QIODevice::WriteOnly) && f.write(QByteArray(bytes, 'x')) == bytes;
}

Pane OpenPane(const QString& folder) {
  auto lv = std::make_unique<TVirtualExplorerListviewEx>(nullptr, QStringLiteral("LV"));
  lv->SetBounds(0, 0, 640, 400);
  lv->show();
  lv->BrowseTo(TNamespace::FromPath(folder));
  lv->SetActive(true);
  if (!Listed(lv.get())) return nullptr;
  return lv;
}

bool TFolderTree::Make() {
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) return false;
  const QDir d(dir_->path());
  return d.mkpath(QStringLiteral("alpha/inner")) && d.mkpath(QStringLiteral("delta")) &&
         WriteFile(Path(QStringLiteral("beta.txt")), 10) &&
         WriteFile(Path(QStringLiteral("Bravo.md")), 3000) &&
         WriteFile(Path(QStringLiteral("charlie.txt")), 200) &&
         WriteFile(Path(QStringLiteral("echo.txt")), 0);
}
