// The pane's quick filter line: its key opens it with the keyboard in it,
// typing narrows the items and the status line counts them, Esc clears
// the filter and gives the keys back to the list.
#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "PaneFixture.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/PaneFilterBar.h"

// Drives a pane's filter line as a user would, with key clicks sent to the list or to the line,
// and reads the outcome back from the rows, the status line and the keyboard focus. Each test
// opens its own pane on the tree made in init, and the expected names and counts rest on that tree
// holding six items. Where rows or focus may settle only after events have run, the QTRY macros
// poll for them.
class TestFilterBar : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before every test function and every data row, so no row sees files another
  // one left.
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void typingNarrows_data();
  void typingNarrows();
  void escClears();
  void invalidExpressionShows();
  void newFolderShowsThroughTheFilter();

 private:
  TFolderTree tree_;
};

void TestFilterBar::typingNarrows_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("regex");
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("status");
  // Plain text matches anywhere in a name: "ha" is in al-pha and in c-ha-rlie.txt, so 2 of the 6
  // items stay.
  QTest::newRow("substring") << "ha" << false << QStringList{"alpha", "charlie.txt"}
                             << "2 of 6 shown";
  // A wildcard ignores case: "*.TXT" finds the three names ending in ".txt".
  QTest::newRow("wildcard") << "*.TXT" << false
                            << QStringList{"beta.txt", "charlie.txt", "echo.txt"} << "3 of 6 shown";
  // Case is ignored here too, so "b" finds Bravo.md. The list is compared in row order, with the
  // folder delta ahead of the files.
  QTest::newRow("regex") << "^(b|d)" << true << QStringList{"delta", "beta.txt", "Bravo.md"}
                         << "3 of 6 shown";
  QTest::newRow("nothing") << "zz" << false << QStringList{} << "0 of 6 shown";
}

void TestFilterBar::typingNarrows() {
  QFETCH(QString, typed);
  QFETCH(bool, regex);
  QFETCH(QStringList, names);
  QFETCH(QString, status);
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_F, Qt::ControlModifier);
  QVERIFY(lv->FilterBar()->isVisible());
  QLineEdit* edit = lv->FilterBar()->Edit();
  QTRY_VERIFY(edit->hasFocus());
  // Switched before typing, so that "^(b|d)" is read as an expression and not as plain text.
  if (regex) lv->FilterBar()->findChild<QToolButton*>(QStringLiteral("FilterRegex"))->click();
  QTest::keyClicks(edit, typed);
  QTRY_COMPARE(Names(lv.get()), names);
  QCOMPARE(lv->StatusLineText(), status);
  // Enter goes back to the items, the filter kept.
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_VERIFY(lv->CurrentView()->hasFocus());
  QCOMPARE(Names(lv.get()), names);
  QVERIFY(lv->FilterBar()->isVisible());
}

void TestFilterBar::escClears() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  // Taken before any filter is set, so the later comparisons check the order of the rows as well
  // as their number.
  const QStringList all = Names(lv.get());
  lv->ShowFilter();
  QLineEdit* edit = lv->FilterBar()->Edit();
  QTest::keyClicks(edit, "echo");
  QTRY_COMPARE(Names(lv.get()), QStringList{"echo.txt"});
  QTest::keyClick(edit, Qt::Key_Escape);
  QTRY_COMPARE(Names(lv.get()), all);
  QVERIFY(!lv->FilterBar()->isVisible());
  QCOMPARE(lv->StatusLineText(), QStringLiteral("6 items"));
  QTRY_VERIFY(lv->CurrentView()->hasFocus());
  // From the list too: Esc there clears a filter left on.
  lv->ShowFilter();
  QTest::keyClicks(edit, "echo");
  // Down leaves the line for the list but, unlike Esc, keeps the filter on.
  QTest::keyClick(edit, Qt::Key_Down);
  QTRY_VERIFY(lv->CurrentView()->hasFocus());
  QTRY_COMPARE(Names(lv.get()), QStringList{"echo.txt"});
  QTest::keyClick(lv->CurrentView(), Qt::Key_Escape);
  QTRY_COMPARE(Names(lv.get()), all);
  QVERIFY(!lv->FilterBar()->isVisible());
}

void TestFilterBar::invalidExpressionShows() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  lv->ShowFilter();
  lv->FilterBar()->findChild<QToolButton*>(QStringLiteral("FilterRegex"))->click();
  QLineEdit* edit = lv->FilterBar()->Edit();
  // The group is never closed, so the text is not a valid expression.
  QTest::keyClicks(edit, "(echo");
  QVERIFY(!lv->Filter()->Error().isEmpty());
  QCOMPARE(edit->toolTip(), lv->Filter()->Error());
  QCOMPARE(Names(lv.get()).size(), 6);  // no filter: every item stays
}

void TestFilterBar::newFolderShowsThroughTheFilter() {
  QTemporaryDir home;
  FileOperations ops;
  ops.SetHomeTrash(QFile::encodeName(home.filePath(QStringLiteral("Trash"))));
  SetProgramFileOperations(&ops);
  // Locals go in reverse order: the pane first, then this guard takes the queue away from the
  // program, and only then is ops destroyed.
  const auto restore = qScopeGuard([] { SetProgramFileOperations(nullptr); });
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  lv->ShowFilter();
  QTest::keyClicks(lv->FilterBar()->Edit(), "*.txt");
  QTRY_COMPARE(Names(lv.get()).size(), 3);
  // A new folder the filter would keep out: the filter goes, and its name
  // opens for editing as without a filter.
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  // "New Folder" does not match "*.txt", so its row can show only once the filter has gone.
  QTRY_VERIFY(Names(lv.get()).contains(QStringLiteral("New Folder")));
  QVERIFY(lv->Filter()->Text().isEmpty());
  QVERIFY(!lv->FilterBar()->isVisible());
  // The filter line is a QLineEdit too, so the type alone proves little; the editor must also lie
  // inside the view.
  QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) &&
              lv->CurrentView()->isAncestorOf(QApplication::focusWidget()));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFilterBar)
#include "tst_filterbar.moc"
