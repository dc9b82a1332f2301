// Hidden items per pane: dot-files and the names in a folder's ".hidden",
// shown faded or kept out of the rows without listing the folder again.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "PaneFixture.h"
#include "platform/shell/view/ItemDelegate.h"

// Checks which rows a pane shows when hidden items are switched off and on, when the switch is set
// before the first listing, and when files change in between. Each test starts from the folder
// built in init, where a.txt is the one item that is not hidden. The tests compare row names, the
// count of items kept apart and the count of listings started, which tells a mere refilter from
// reading the folder again.
class TestHiddenItems : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup() { dir_.reset(); }

  void toggleKeepsTheRows_data();
  void toggleKeepsTheRows();
  void hiddenFromTheStart();
  void changesWhileHidden();
  void hiddenListIsNeverALink_data();
  void hiddenListIsNeverALink();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Takes the list by value, so the caller's order is kept. A dot sorts before the letters, which
  // puts the dot-files first in the expected lists.
  static QStringList Sorted(QStringList names) {
    names.sort();
    return names;
  }
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestHiddenItems::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("sub")));
  QVERIFY(WriteFile(Path(QStringLiteral("a.txt")), 1));
  QVERIFY(WriteFile(Path(QStringLiteral(".dot")), 1));
  QVERIFY(WriteFile(Path(QStringLiteral("listed.txt")), 1));
  QFile list(Path(QStringLiteral(".hidden")));
  QVERIFY(list.open(QIODevice::WriteOnly));
  // The list mixes a plain line, one ending in CR LF, an empty line and a name with a slash. The
  // first two must hide listed.txt and sub; the others must do no harm to the rest.
  list.write("listed.txt\nsub\r\n\nno/such\n");
  list.close();
}

void TestHiddenItems::hiddenListIsNeverALink_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("a link to a list elsewhere") << "link";
  QTest::newRow("a FIFO") << "fifo";
}

// A ".hidden" that is a link (to a device, say) or a FIFO is not read: the
// listing neither follows it nor waits on it.
void TestHiddenItems::hiddenListIsNeverALink() {
  QFETCH(QString, kind);
  QTemporaryDir other;
  const QByteArray elsewhere = QFile::encodeName(other.filePath(QStringLiteral("list")));
  QFile list(QFile::decodeName(elsewhere));
  QVERIFY(list.open(QIODevice::WriteOnly));
  // The list elsewhere names a.txt, so following the link would show as a.txt missing from the
  // rows.
  list.write("a.txt\n");
  list.close();
  const QByteArray hidden = QFile::encodeName(Path(QStringLiteral(".hidden")));
  // The regular file from init has to go first: symlink and mkfifo both fail on a name that
  // exists.
  QVERIFY(QFile::remove(Path(QStringLiteral(".hidden"))));
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // listing that waited on it would never end.
  if (kind == "link")
    QCOMPARE(::symlink(elsewhere.constData(), hidden.constData()), 0);
  else
    QCOMPARE(::mkfifo(hidden.constData(), 0600), 0);
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  lv->SetShowHiddenItems(false);
  // With no list read, listed.txt and sub are ordinary items again; .dot and .hidden stay out for
  // their leading dot.
  QCOMPARE(Sorted(Names(lv.get())), (QStringList{"a.txt", "listed.txt", "sub"}));
}

void TestHiddenItems::toggleKeepsTheRows_data() {
  QTest::addColumn<TViewStyleEx>("style");
  QTest::newRow("details") << vsxReport;
  QTest::newRow("list") << vsxList;
}

void TestHiddenItems::toggleKeepsTheRows() {
  QFETCH(TViewStyleEx, style);
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  lv->SetViewStyle(style);
  QVERIFY(lv->ShowHiddenItems());  // as composed: shown
  const QStringList all = Names(lv.get());
  QCOMPARE(Sorted(all), (QStringList{".dot", ".hidden", "a.txt", "listed.txt", "sub"}));
  // Hidden items are drawn faded, the others not.
  for (int r = 0; r < lv->Model()->rowCount(); ++r) {
    const QModelIndex i = lv->Model()->index(r, 0);
    const bool hidden = i.data().toString() != QLatin1String("a.txt");
    QCOMPARE(i.data(FolderModel::IsHiddenRole).toBool(), hidden);
    QCOMPARE(TItemDelegate::ItemOpacity(i) < 1.0, hidden);
  }
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("a.txt"))), true);
  // Read after the first listing, so an equal count at the end means that neither switch listed
  // the folder again.
  const quint64 listings = FolderModel::ListingsStarted();

  lv->SetShowHiddenItems(false);
  QVERIFY(!lv->ShowHiddenItems());
  QCOMPARE(Names(lv.get()), QStringList{"a.txt"});
  // Only the part before the first comma is compared. The total is 1, not 5: items kept out of the
  // rows are not counted.
  QCOMPARE(lv->StatusLineText().section(u',', 0, 0), QStringLiteral("1 of 1 selected"));
  lv->SetShowHiddenItems(true);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Names(lv.get()), all);  // back in their sorted places
  QCOMPARE(FolderModel::ListingsStarted(), listings);
  QCOMPARE(lv->SelectedNodes().size(), 1);
  QCOMPARE(NameOf(lv->SelectedNodes().first()), QStringLiteral("a.txt"));
}

void TestHiddenItems::hiddenFromTheStart() {
  auto lv = std::make_unique<TVirtualExplorerListviewEx>(nullptr);
  // The pane is built by hand because the switch must be set before BrowseTo starts the first
  // listing.
  lv->SetShowHiddenItems(false);
  lv->show();
  lv->BrowseTo(TNamespace::FromPath(dir_->path()));
  lv->SetActive(true);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Names(lv.get()), QStringList{"a.txt"});
  // The four are .dot, .hidden, listed.txt and sub.
  QCOMPARE(lv->Model()->HiddenApart(), 4);
  lv->SetShowHiddenItems(true);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Sorted(Names(lv.get())), (QStringList{".dot", ".hidden", "a.txt", "listed.txt", "sub"}));
  QCOMPARE(lv->Model()->HiddenApart(), 0);
}

void TestHiddenItems::changesWhileHidden() {
  Pane lv = OpenPane(dir_->path());
  QVERIFY(lv);
  lv->SetShowHiddenItems(false);
  QCOMPARE(Names(lv.get()), QStringList{"a.txt"});
  // A new dot-file stays out of the rows, and comes in with the others.
  QVERIFY(WriteFile(Path(QStringLiteral(".new")), 1));
  QVERIFY(WriteFile(Path(QStringLiteral("b.txt")), 1));
  // The spy exists before the changes are handed over, so the signal cannot be missed.
  QSignalSpy applied(lv->Model(), &FolderModel::changesApplied);
  lv->Model()->ApplyChanges({QByteArrayLiteral(".new"), QByteArrayLiteral("b.txt")});
  QVERIFY(applied.wait());
  QCOMPARE(Names(lv.get()), (QStringList{"a.txt", "b.txt"}));
  // ".hidden" now names a.txt as well.
  QFile list(Path(QStringLiteral(".hidden")));
  // Append keeps the names from init, whose text ends in a newline, so a.txt gets a line of its
  // own.
  QVERIFY(list.open(QIODevice::Append));
  list.write("a.txt\n");
  list.close();
  // Only ".hidden" is reported as changed, yet the row that must go is a.txt: a new list has to be
  // applied to the items already known.
  lv->Model()->ApplyChanges({QByteArrayLiteral(".hidden")});
  QTRY_COMPARE(Names(lv.get()), QStringList{"b.txt"});
  lv->SetShowHiddenItems(true);
  QVERIFY(Listed(lv.get()));
  QCOMPARE(Sorted(Names(lv.get())),
           (QStringList{".dot", ".hidden", ".new", "a.txt", "b.txt", "listed.txt", "sub"}));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestHiddenItems)
#include "tst_hiddenitems.moc"
