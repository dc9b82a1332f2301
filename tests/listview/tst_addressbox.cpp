// The address box: following and driving its list view, refusing what is not a folder, completing
// folder names.
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "PaneFixture.h"
#include "platform/shell/view/ExplorerCombobox.h"

class TestAddressBox : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void comboFollowsAndDrives();
  void comboRefusesMissingFolder();
  void comboCompletesFolderNames();

 private:
  QString Root() const { return tree_.Root(); }
  QString Path(const QString& name) const { return tree_.Path(name); }

  TFolderTree tree_;
};

void TestAddressBox::comboFollowsAndDrives() {
  TVirtualExplorerListviewEx lv(nullptr);
  lv.BrowseTo(TNamespace::FromPath(Root()));
  TVirtualExplorerCombobox cb(nullptr, QStringLiteral("CB11"));
  cb.SetTextType(ecbtFullPath);
  cb.SetPath(QStringLiteral("CB11"));
  cb.SetVirtualExplorerTree(&lv);
  QCOMPARE(lv.ExplorerComboBox(), &cb);
  cb.SetActive(true);
  QCOMPARE(cb.Path(), QStringLiteral("CB11"));  // no folder shown yet
  QCOMPARE(cb.ComboBox()->currentText(), QString());

  lv.SetActive(true);
  QCOMPARE(cb.Path(), Root());
  QCOMPARE(cb.ComboBox()->currentText(), Root());
  QVERIFY(Listed(&lv));

  lv.BrowseTo(TNamespace::Computer());
  QCOMPARE(cb.Path(), QString());
  QCOMPARE(cb.ComboBox()->currentText(), TNamespace::Computer().GetNameInFolder());

  // Typing a path and Enter.
  QLineEdit* edit = cb.ComboBox()->lineEdit();
  edit->clear();
  QTest::keyClicks(edit, Path(QStringLiteral("alpha")));
  QTest::keyClick(edit, Qt::Key_Return);
  QCOMPARE(lv.RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QCOMPARE(cb.Path(), Path(QStringLiteral("alpha")));

  cb.GoTo(QStringLiteral("~"));
  QCOMPARE(lv.RootFolderNamespace(), TNamespace::Home());

  // The drop-down: the Desktop, Home, Computer, volumes, ancestors.
  QStringList items;
  for (int i = 0; i < cb.ComboBox()->count(); ++i) items << cb.ComboBox()->itemText(i);
  QVERIFY(items.contains(TNamespace::Desktop().GetNameInFolder()));
  QVERIFY(items.contains(TNamespace::Computer().GetNameInFolder()));
  QVERIFY(items.size() >= 4);
  QCOMPARE(cb.ComboBox()->currentIndex() >= 0, true);
  QVERIFY(!cb.ComboBox()->itemIcon(0).isNull());
  emit cb.ComboBox()->activated(items.indexOf(TNamespace::Desktop().GetNameInFolder()));
  QTRY_VERIFY(lv.RootFolderNamespace().IsDesktop());
  QCOMPARE(cb.Path(), TNamespace::Desktop().GetNameForParsing());
}

void TestAddressBox::comboRefusesMissingFolder() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetTextType(ecbtFullPath);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  for (const QString& typed : {Path(QStringLiteral("missing")), QStringLiteral("relative/path")}) {
    lv->ClearMessage();
    cb.ComboBox()->lineEdit()->setText(typed);
    QTest::keyClick(cb.ComboBox()->lineEdit(), Qt::Key_Return);
    QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
    QVERIFY(!lv->MessageText().isEmpty());
    QCOMPARE(cb.ComboBox()->currentText(), typed);  // kept for correcting
  }
}

void TestAddressBox::comboCompletesFolderNames() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  QCompleter* completer = cb.ComboBox()->completer();
  QVERIFY(completer);
  QCOMPARE(completer->splitPath(QStringLiteral("~/x")),
           completer->splitPath(QDir::homePath() + QStringLiteral("/x")));
  // Folders only, read in the background level by level as the prefix is
  // matched again.
  auto complete = [&](const QString& prefix) {
    completer->setCompletionPrefix(prefix);
    return completer->completionCount();
  };
  QTRY_COMPARE(complete(Path(QString())), 2);
  QCOMPARE(complete(Path(QStringLiteral("al"))), 1);
  QCOMPARE(completer->currentCompletion(), Path(QStringLiteral("alpha")));
}

QTEST_MAIN(TestAddressBox)
#include "tst_addressbox.moc"
