// The address box: following and driving its list view, refusing what is not a folder, completing
// folder names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

#include "PaneFixture.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/PathCompleter.h"

// Each test attaches a TVirtualExplorerCombobox to a list view, steers it through its line edit or
// through `GoTo`, and compares the view's root folder, its message and the text of the box. A
// typed path is looked up first and answered later, so the tests wait for the new root, a message
// or a signal before they check what must have stayed the same. Completion is listed in the
// background too, and is awaited through `IsListing`. The `_data` slots supply the rows for the
// test of the same name.
class TestAddressBox : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function and every data row, so a folder made by one row is gone for
  // the next. If it fails, Qt Test skips the test itself.
  void init() { QVERIFY(tree_.Make()); }
  void cleanup() { tree_.Remove(); }

  void comboFollowsAndDrives();
  void comboRefusesMissingFolder();
  void pathsLongerThanPathMax();
  void comboCompletesFolderNames();
  void completionOffersAFewHundredAndNarrows();
  void comboRefusesBadInput_data();
  void comboRefusesBadInput();
  void comboShowsThePanesFolderAgain_data();
  void comboShowsThePanesFolderAgain();
  void comboFindsNamesThatAreNotUtf8_data();
  void comboFindsNamesThatAreNotUtf8();
  void comboDropsALookupWhenTypingGoesOn();

 private:
  // Usable only between `init` and `cleanup`, because the tree reads its path from a temporary
  // directory that `Remove` resets.
  QString Root() const { return tree_.Root(); }
  QString Path(const QString& name) const { return tree_.Path(name); }

  TFolderTree tree_;
};

void TestAddressBox::comboFollowsAndDrives() {
  // Built by hand instead of with `OpenPane`, because the first checks need a view that is not
  // active yet.
  TVirtualExplorerListviewEx lv(nullptr);
  lv.BrowseTo(TNamespace::FromPath(Root()));
  TVirtualExplorerCombobox cb(nullptr, QStringLiteral("CB11"));
  cb.SetTextType(ecbtFullPath);
  // A text that no folder could produce, so the check below can tell that attaching an inactive
  // view leaves the path alone.
  cb.SetPath(QStringLiteral("CB11"));
  cb.SetVirtualExplorerTree(&lv);
  QCOMPARE(lv.ExplorerComboBox(), &cb);
  cb.SetActive(true);
  QCOMPARE(cb.Path(), QStringLiteral("CB11"));  // no folder shown yet
  QCOMPARE(cb.ComboBox()->currentText(), QString());

  // Only now does the view show the folder it was sent to, and the box follows within the same
  // call, so nothing is awaited.
  lv.SetActive(true);
  QCOMPARE(cb.Path(), Root());
  QCOMPARE(cb.ComboBox()->currentText(), Root());
  QVERIFY(Listed(&lv));

  // The Computer has no path: `Path` turns empty while the text falls back to the display name,
  // even with full paths asked for.
  lv.BrowseTo(TNamespace::Computer());
  QCOMPARE(cb.Path(), QString());
  QCOMPARE(cb.ComboBox()->currentText(), TNamespace::Computer().GetNameInFolder());

  // Typing a path and Enter.
  QLineEdit* edit = cb.ComboBox()->lineEdit();
  // The box still holds the Computer's name, and key clicks would be added to it.
  edit->clear();
  QTest::keyClicks(edit, Path(QStringLiteral("alpha")));
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_COMPARE(lv.RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QCOMPARE(cb.Path(), Path(QStringLiteral("alpha")));

  cb.GoTo(QStringLiteral("~"));
  QTRY_COMPARE(lv.RootFolderNamespace(), TNamespace::Home());

  // The drop-down: the Desktop, Home, Computer, volumes (read by a worker),
  // ancestors.
  QTRY_VERIFY(cb.ComboBox()->count() >= 4);
  QStringList items;
  for (int i = 0; i < cb.ComboBox()->count(); ++i) items << cb.ComboBox()->itemText(i);
  QVERIFY(items.contains(TNamespace::Desktop().GetNameInFolder()));
  QVERIFY(items.contains(TNamespace::Computer().GetNameInFolder()));
  QVERIFY(items.size() >= 4);
  QCOMPARE(cb.ComboBox()->currentIndex() >= 0, true);
  QVERIFY(!cb.ComboBox()->itemIcon(0).isNull());
  // Emitted by hand because Qt sends `activated` only for a choice made by the user, not when code
  // changes the index.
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
    // Without this the message left by the first path would end the second path's wait before its
    // own lookup was answered.
    lv->ClearMessage();
    cb.ComboBox()->lineEdit()->setText(typed);
    QTest::keyClick(cb.ComboBox()->lineEdit(), Qt::Key_Return);
    // The message marks the end of the lookup. Checked earlier, an unchanged root folder would
    // prove nothing.
    QTRY_VERIFY(!lv->MessageText().isEmpty());
    QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
    QCOMPARE(cb.ComboBox()->currentText(), typed);  // kept for correcting
  }
}

// A folder deeper than PATH_MAX typed whole: it opens, as browsing opens it;
// one that is missing is named in a message of a few lines, cut in the middle.
void TestAddressBox::pathsLongerThanPathMax() {
  QTemporaryDir top;
  QByteArray path = QFile::encodeName(top.path());
  // PATH_MAX limits the path handed to one call, so the tree is built through a descriptor of the
  // deepest folder, with a single 200-byte name per call.
  int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QVERIFY(fd >= 0);
  const QByteArray level(200, 'd');
  // Each level adds 201 bytes. With a PATH_MAX of 4096 and a 20-byte top folder, 21 levels give
  // 4241 bytes, not yet above 4296, and the 22nd ends the loop at 4442.
  while (path.size() <= PATH_MAX + 200) {
    QCOMPARE(::mkdirat(fd, level.constData(), 0700), 0);
    // The child must be opened while its parent's descriptor is still open. The parent is closed
    // before the check, so a failure here does not leak it.
    const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    QVERIFY(next >= 0);
    fd = next;
    path += '/' + level;
  }
  ::close(fd);
  // QTemporaryDir cannot remove what it cannot reach in one call.
  const auto removeDeep = qScopeGuard([&] {
    // Runs on every return from here on, failed checks included, and before `top` is destroyed,
    // since locals go in reverse order.
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), top.path() + u'/' + level});
  });
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetTextType(ecbtFullPath);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.ComboBox()->lineEdit()->setText(QFile::decodeName(path));
  QTest::keyClick(cb.ComboBox()->lineEdit(), Qt::Key_Return);
  QTRY_COMPARE(lv->RootFolderNamespace().RawPath(), path);
  QVERIFY(lv->MessageText().isEmpty());

  cb.ComboBox()->lineEdit()->setText(QFile::decodeName(path + "/missing"));
  QTest::keyClick(cb.ComboBox()->lineEdit(), Qt::Key_Return);
  QTRY_VERIFY(lv->MessageText().contains(QStringLiteral("does not exist")));
  // The typed path alone has over 4,000 characters, so a message below 300 must have been
  // shortened.
  QVERIFY2(lv->MessageText().size() < 300, qPrintable(lv->MessageText()));
  QVERIFY(lv->MessageText().contains(QStringLiteral("…")));
}

// A folder of 3,000 sub-folders: the popup is offered the first few hundred
// that match, and every key narrows them.
void TestAddressBox::completionOffersAFewHundredAndNarrows() {
  QTemporaryDir many;
  // Padded to four digits, d0000 to d2999, so that the number of names behind each prefix is
  // known.
  for (int i = 0; i < 3000; ++i)
    QVERIFY(QDir(many.path()).mkdir(QStringLiteral("d%1").arg(i, 4, 10, QLatin1Char('0'))));
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.show();
  auto* folders = qobject_cast<TPathCompleter*>(cb.ComboBox()->completer());
  QVERIFY(folders);
  QLineEdit* edit = cb.ComboBox()->lineEdit();
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, many.path() + QStringLiteral("/"));
  QTRY_VERIFY(!folders->IsListing());
  // All 3,000 names match here, so it is the limit that decides the size.
  QCOMPARE(folders->Offered().size(), TPathCompleter::kMostOffered);
  QCOMPARE(folders->Offered().first(), many.path() + QStringLiteral("/d0000"));
  QTest::keyClicks(edit, QStringLiteral("d12"));
  // No wait: the folder is already listed. d1200 lies beyond the first few hundred names, so the
  // narrowing has to search the whole listing and not just what was offered before.
  QCOMPARE(folders->Offered().size(), 100);  // d1200 … d1299
  QCOMPARE(folders->Offered().first(), many.path() + QStringLiteral("/d1200"));
  QTest::keyClicks(edit, QStringLiteral("34"));
  QCOMPARE(folders->Offered(), QStringList{many.path() + QStringLiteral("/d1234")});
  QTest::keyClick(edit, Qt::Key_Backspace);
  // Back to "d123", which matches d1230 to d1239: the offer has to widen again as well.
  QCOMPARE(folders->Offered().size(), 10);
}

void TestAddressBox::comboCompletesFolderNames() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.show();
  QCompleter* completer = cb.ComboBox()->completer();
  QVERIFY(completer);
  QLineEdit* edit = cb.ComboBox()->lineEdit();
  edit->setFocus();
  edit->clear();
  // Sub-folders only, listed in the background for the folder typed so far.
  auto* folders = qobject_cast<TPathCompleter*>(completer);
  QVERIFY(folders);
  QTest::keyClicks(edit, Root() + QStringLiteral("/"));
  QCOMPARE(folders->FolderText(), Root() + QStringLiteral("/"));
  QTRY_VERIFY(!folders->IsListing());
  // alpha and delta; the four files of the tree are not offered.
  QCOMPARE(completer->model()->rowCount(), 2);
  // Set by hand so that the count belongs to the text in the box, whatever the popup has done.
  completer->setCompletionPrefix(edit->text());
  QCOMPARE(completer->completionCount(), 2);
  QTest::keyClicks(edit, QStringLiteral("al"));
  completer->setCompletionPrefix(edit->text());
  QCOMPARE(completer->completionCount(), 1);
  QCOMPARE(completer->currentCompletion(), Path(QStringLiteral("alpha")));
  // One level down.
  edit->clear();
  // The last slash makes alpha the folder to list. Completions are whole paths, hence
  // "alpha/inner" below.
  QTest::keyClicks(edit, Path(QStringLiteral("alpha/")));
  QTRY_VERIFY(!folders->IsListing());
  completer->setCompletionPrefix(edit->text());
  QCOMPARE(completer->completionCount(), 1);
  QCOMPARE(completer->currentCompletion(), Path(QStringLiteral("alpha/inner")));
}

void TestAddressBox::comboRefusesBadInput_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("message");
  QTest::newRow("NUL in a file URL")
      << QStringLiteral("file:///tmp/x/%00") << QStringLiteral("cannot contain a NUL character");
  // A system call reads a path only up to the first NUL, so this one would be taken for "/tmp/a".
  QTest::newRow("NUL typed") << QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("b")
                             << QStringLiteral("cannot contain a NUL character");
  QTest::newRow("missing") << QStringLiteral("/nonexistent/hexapane/x")
                           << QStringLiteral("does not exist");
  // Gets another message than a missing absolute path.
  QTest::newRow("relative") << QStringLiteral("relative/path") << QStringLiteral("is not a folder");
}

void TestAddressBox::comboRefusesBadInput() {
  QFETCH(QString, typed);
  QFETCH(QString, message);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.GoTo(typed);
  QTRY_VERIFY(lv->MessageText().contains(message));
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  // The message may name the typed path, but must not carry its NUL along.
  QVERIFY(!lv->MessageText().contains(QChar(0)));
}

void TestAddressBox::comboShowsThePanesFolderAgain_data() {
  QTest::addColumn<bool>("byEscape");
  QTest::newRow("Esc") << true;
  QTest::newRow("leaving the box") << false;
}

void TestAddressBox::comboShowsThePanesFolderAgain() {
  QFETCH(bool, byEscape);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetTextType(ecbtFullPath);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.show();
  // A widget gets the keyboard focus only in an active window.
  QVERIFY(QTest::qWaitForWindowActive(&cb));
  QLineEdit* edit = cb.ComboBox()->lineEdit();
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  edit->clear();
  QTest::keyClicks(edit, Path(QStringLiteral("missing")));
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_VERIFY(!lv->MessageText().isEmpty());
  // A refused path stays for correcting, so it is Esc or the loss of focus that brings the folder
  // back.
  QCOMPARE(edit->text(), Path(QStringLiteral("missing")));
  if (byEscape) {
    QTest::keyClick(edit, Qt::Key_Escape);
  } else {
    // Sent straight to the edit, so no second widget is needed to take the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
  QCOMPARE(edit->text(), Root());
}

void TestAddressBox::comboFindsNamesThatAreNotUtf8_data() {
  // Rows are appended to the root folder, except the URL, which has a place for it. U+00E9 would
  // be written as the two bytes C3 A9 in UTF-8, so encoding the text plainly misses the folder.
  QTest::addColumn<QString>("typed");
  // The folder's name is "caf\xE9" (Latin-1), which is not valid UTF-8.
  QTest::newRow("pasted from Latin-1 text") << QStringLiteral("/caf") + QChar(0xE9);
  // `arg` fills only %1; %E9 is left alone because no digit follows its percent sign.
  QTest::newRow("file URL") << QStringLiteral("file://%1/caf%E9");
  QTest::newRow("percent escape in a path") << QStringLiteral("/caf%E9");
  // 0xDC00 + 0xE9: a lone surrogate that carries the raw byte.
  QTest::newRow("as the pane shows it") << QStringLiteral("/caf") + QChar(0xDCE9);
}

void TestAddressBox::comboFindsNamesThatAreNotUtf8() {
  QFETCH(QString, typed);
  // Created from bytes, because a name passed as text would be encoded as UTF-8.
  const QByteArray raw = QFile::encodeName(Root()) + "/caf\xE9";
  QVERIFY(::mkdir(raw.constData(), 0755) == 0);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  cb.GoTo(typed.startsWith(QLatin1String("file:")) ? typed.arg(Root()) : Root() + typed);
  QTRY_COMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(raw));
  QVERIFY(lv->MessageText().isEmpty());
}

void TestAddressBox::comboDropsALookupWhenTypingGoesOn() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  // Set up before `GoTo`, so the answer cannot slip by.
  QSignalSpy answered(&cb, &TVirtualExplorerCombobox::lookupAnswered);
  cb.GoTo(Path(QStringLiteral("alpha")));
  // The answer needs the event loop, which has not run since `GoTo`, so the lookup is still open.
  QVERIFY(cb.IsLookingUp());
  QTest::keyClicks(cb.ComboBox()->lineEdit(), QStringLiteral("x"));  // typing goes on
  QVERIFY(!cb.IsLookingUp());
  // The answer for the path typed before arrives and is dropped.
  QVERIFY(answered.wait());
  // False says that the answer was not used; the pane must not have moved either.
  QCOMPARE(answered[0][0].toBool(), false);
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestAddressBox)
#include "tst_addressbox.moc"
