// The pane's search as a user meets it: its key shows it in place of the
// items, Enter searches the folder's tree and the hits come as a virtual
// folder with the folder of each; they sort, open, show in their folder,
// copy and go to the trash through the one writer; Esc stops a search and
// then goes back to the items.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "PaneFixture.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/model/FolderSearch.h"
#include "platform/shell/model/SearchResults.h"
#include "platform/shell/view/PaneSearch.h"
#include "platform/shell/view/PaneStatusLine.h"

class TestPaneSearch : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void findsByName_data();
  void findsByName();
  void sortsByColumn();
  void actsOnHits();
  void escStopsThenLeaves();

 private:
  TPaneSearch* Open(TVirtualExplorerListviewEx* lv);
  TFolderTree tree_;
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<FileOperations> ops_;
};

void TestPaneSearch::init() {
  QVERIFY(tree_.Make());
  home_ = std::make_unique<QTemporaryDir>();
  ops_ = std::make_unique<FileOperations>();
  ops_->SetHomeTrash(QFile::encodeName(home_->filePath(QStringLiteral("Trash"))));
  SetProgramFileOperations(ops_.get());
}

void TestPaneSearch::cleanup() {
  SetProgramFileOperations(nullptr);
  ops_.reset();
  home_.reset();
  tree_.Remove();
}

TPaneSearch* TestPaneSearch::Open(TVirtualExplorerListviewEx* lv) {
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  return lv->SearchShown() ? lv->SearchPage() : nullptr;
}

void TestPaneSearch::findsByName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("content");
  QTest::addColumn<QStringList>("found");  // names, sorted
  QTest::newRow("a part of the name") << "ha"
                                      << "" << QStringList{"alpha", "charlie.txt"};
  QTest::newRow("a wildcard pattern")
      << "*.txt"
      << "" << QStringList{"beta.txt", "charlie.txt", "echo.txt", "inner.txt"};
  QTest::newRow("a folder inside") << "inner"
                                   << "" << QStringList{"inner", "inner.txt"};
  QTest::newRow("by contents") << ""
                               << "MARKER" << QStringList{"inner.txt"};
}

void TestPaneSearch::findsByName() {
  QFETCH(QString, name);
  QFETCH(QString, content);
  QFETCH(QStringList, found);
  QFile inner(tree_.Path(QStringLiteral("alpha/inner/inner.txt")));
  QVERIFY(inner.open(QIODevice::WriteOnly));
  inner.write("a marker inside");
  inner.close();
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  TPaneSearch* s = Open(lv.get());
  QVERIFY(s);
  QTRY_VERIFY(s->NameEdit()->hasFocus());
  QTest::keyClicks(s->NameEdit(), name);
  s->ContentEdit()->setText(content);
  QSignalSpy finished(s->Search(), &FolderSearch::finished);
  QTest::keyClick(s->NameEdit(), Qt::Key_Return);
  QVERIFY(finished.wait(10000));
  QStringList names;
  for (int r = 0; r < s->Results()->rowCount(); ++r)
    names << s->Results()->index(r, SearchResults::Name).data().toString();
  names.sort();
  QCOMPARE(names, found);
  QVERIFY2(s->TitleText().startsWith(QStringLiteral("Search: ")), qPrintable(s->TitleText()));
  QVERIFY(s->TitleText().endsWith(QDir(tree_.Root()).dirName()));
  QCOMPARE(s->StatusText(), found.size() == 1 ? QStringLiteral("1 found")
                                              : QStringLiteral("%1 found").arg(found.size()));
  // The folder column says where each lies.
  const QModelIndex first = s->Results()->index(0, SearchResults::Folder);
  QVERIFY(!first.data().toString().isEmpty());
}

void TestPaneSearch::sortsByColumn() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  TPaneSearch* s = Open(lv.get());
  QVERIFY(s);
  s->NameEdit()->setText(QStringLiteral("*.*"));
  QSignalSpy finished(s->Search(), &FolderSearch::finished);
  s->Start();
  QVERIFY(finished.wait(10000));
  QTreeView* view = s->ResultsView();
  view->header()->setSortIndicator(SearchResults::Size, Qt::DescendingOrder);
  QStringList bySize;
  for (int r = 0; r < s->Results()->rowCount(); ++r)
    bySize << s->Results()->index(r, SearchResults::Name).data().toString();
  QCOMPARE(bySize, (QStringList{"Bravo.md", "charlie.txt", "beta.txt", "echo.txt"}));
  view->header()->setSortIndicator(SearchResults::Name, Qt::AscendingOrder);
  QCOMPARE(s->Results()->index(0, SearchResults::Name).data().toString(),
           QStringLiteral("beta.txt"));
}

void TestPaneSearch::actsOnHits() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  TPaneSearch* s = Open(lv.get());
  QVERIFY(s);
  s->NameEdit()->setText(QStringLiteral("charlie"));
  QSignalSpy finished(s->Search(), &FolderSearch::finished);
  s->Start();
  QVERIFY(finished.wait(10000));
  QCOMPARE(s->Results()->rowCount(), 1);
  QTreeView* view = s->ResultsView();
  view->setCurrentIndex(s->Results()->index(0, 0));
  // Copy: the clipboard holds the file, as a copy of the pane's items does.
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data && data->hasUrls());
  QCOMPARE(data->urls().value(0).toLocalFile(), tree_.Path(QStringLiteral("charlie.txt")));
  // Dragged, it is the same file.
  std::unique_ptr<QMimeData> dragged(s->Results()->mimeData({s->Results()->index(0, 0)}));
  QCOMPARE(dragged->urls().value(0).toLocalFile(), tree_.Path(QStringLiteral("charlie.txt")));
  // Del: to the trash through the one writer, and the hit goes.
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  QTest::keyClick(view, Qt::Key_Delete);
  QVERIFY(done.wait(10000));
  QTRY_COMPARE(s->Results()->rowCount(), 0);
  QVERIFY(!QFile::exists(tree_.Path(QStringLiteral("charlie.txt"))));
  // Ctrl+Enter on a hit: its folder shown in the pane with it selected.
  s->NameEdit()->setText(QStringLiteral("inner"));
  s->Start();
  QVERIFY(finished.wait(10000));
  QCOMPARE(s->Results()->rowCount(), 1);
  view->setCurrentIndex(s->Results()->index(0, 0));
  QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
  QTRY_VERIFY(!lv->SearchShown());
  QTRY_COMPARE(lv->Controller()->Folder().GetNameForParsing(), tree_.Path(QStringLiteral("alpha")));
  QTRY_COMPARE(lv->Controller()->SelectedItems().size(), 1);
}

void TestPaneSearch::escStopsThenLeaves() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  TPaneSearch* s = Open(lv.get());
  QVERIFY(s);
  // The search's own status stands alone: the folder's count is not shown
  // below it, and the user's choice of a status line is kept.
  QVERIFY(lv->StatusLine()->isHidden());
  QVERIFY(lv->StatusLineVisible());
  s->Start();
  // Stopped if it still runs, else nothing to stop: the next Esc leaves.
  QTest::keyClick(s->ResultsView(), Qt::Key_Escape);
  QVERIFY(!s->Search()->IsRunning());
  if (lv->SearchShown()) QTest::keyClick(s->ResultsView(), Qt::Key_Escape);
  QVERIFY(!lv->SearchShown());
  QVERIFY(!lv->StatusLine()->isHidden());
  QTRY_VERIFY(lv->CurrentView()->hasFocus());
  // Hidden by the user, it stays hidden after a search.
  lv->SetStatusLineVisible(false);
  QVERIFY(Open(lv.get()));
  QTest::keyClick(lv->SearchPage()->ResultsView(), Qt::Key_Escape);
  QTRY_VERIFY(!lv->SearchShown());
  QVERIFY(lv->StatusLine()->isHidden() && !lv->StatusLineVisible());
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestPaneSearch)
#include "tst_panesearch.moc"
