// The view-state text and the view store: hexadecimal encoding and decoding,
// the byte layout's round trip, and bytes that end early or lie about lengths.
#include <sys/stat.h>

#include <QtTest>

#include "mainwindow/MainImpl.h"
#include "platform/shell/view/ViewManager.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Exceptions.h"
#include "settings/ViewStateText.h"

// Exercises the view store and its hexadecimal text form, by plain encoding and decoding, by
// hand-written byte layouts and by real list views over temporary folders. Save and Load pass
// bytes between stores with a fixed version number, so that a layout spelled out in a test can be
// compared with what the store writes. Damaged bytes must raise EReadError in the store, while
// restoring the same bytes as text must leave the list view alone. The last slots take a snapshot
// of one list view and show it in a second, fresh one.
class TestViewState : public QObject {
  Q_OBJECT
 private slots:
  void bytesToHex();
  void decoding_data();
  void decoding();
  void storeRoundTrip();
  void emptyViewBytes();
  void endsEarly();
  void damagedLengthIsAReadError_data();
  void damagedLengthIsAReadError();
  void captureAndRestore();
  void rawNamesSurvive();
  void viewNameIgnoresCase();
};

void TestViewState::bytesToHex() {
  const uint8_t bytes[] = {0, 171, 15};
  // 171 is AB, and 15 becomes 0F: the leading zero stays, or the digits would no longer pair up
  // when decoded.
  QCOMPARE(TMain::BytesToHex(bytes, 3), QStringLiteral("00AB0F"));
  QCOMPARE(TMain::BytesToHex(bytes, 0), QString());
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
  const QString hex = TMain::BytesToHex(all, 256);
  QCOMPARE(hex.size(), 512);
  QCOMPARE(ViewStateBytes(hex), QByteArray(reinterpret_cast<const char*>(all), 256));
}

void TestViewState::decoding_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("bytes");
  // The length is given because the bytes start with a zero, where a plain C string would end.
  QTest::newRow("upper case") << "00AB0F" << QByteArray("\x00\xab\x0f", 3);
  QTest::newRow("lower case") << "00ab0f" << QByteArray("\x00\xab\x0f", 3);
  // Pairs are cut from the left, 00, AB and F, so the lone digit gives 0x0F and not 0xF0.
  QTest::newRow("odd length: the last digit alone") << "00ABF" << QByteArray("\x00\xab\x0f", 3);
  QTest::newRow("blanks around") << " \t00AB0F\r\n " << QByteArray("\x00\xab\x0f", 3);
  QTest::newRow("blank only") << " \t\n" << QByteArray();
  QTest::newRow("empty") << "" << QByteArray();
  // The bad pair still yields a byte, so 41 keeps its place as the second one.
  QTest::newRow("a piece that is not hex gives 0") << "zz41" << QByteArray("\x00\x41", 2);
  // Only the digits before the bad one count: 4z gives 4, not 0x40.
  QTest::newRow("a piece with one hex digit first") << "4z" << QByteArray("\x04", 1);
  // After fromUtf8 the accented letter is one character, so the text is a single pair and gives
  // one byte.
  QTest::newRow("non-ASCII") << QString::fromUtf8("é1") << QByteArray("\x00", 1);
}

void TestViewState::decoding() {
  QFETCH(QString, text);
  QFETCH(QByteArray, bytes);
  QCOMPARE(ViewStateBytes(text), bytes);
}

namespace {

QByteArray Save(const TViewManager& m) {
  TMemoryStream s;
  // The false leaves the version out of the bytes, so Load has to name the same 3.
  m.SaveToStream(&s, 3, false);
  return s.Bytes();
}

void Load(TViewManager& m, const QByteArray& bytes) {
  TMemoryStream s;
  s.WriteBuffer(bytes.constData(), bytes.size());
  // Writing leaves the position at the end, where there would be nothing to read.
  s.SetPosition(0);
  m.LoadFromStream(&s, 3, false);
}

}  // namespace

void TestViewState::storeRoundTrip() {
  // A view built by hand, written and read back.
  TViewManager m;
  QTemporaryDir dir;
  TVirtualExplorerListviewEx L(nullptr);
  L.BrowseTo(TNamespace::FromPath(dir.path()));
  m.Snapshot("State", &L);
  m.Snapshot("state", &L);  // replaces, whatever the case
  QCOMPARE(m.Views().size(), size_t(1));
  const QByteArray bytes = Save(m);
  TViewManager back;
  Load(back, bytes);
  QVERIFY(back.Views() == m.Views());
  QCOMPARE(*back.Views()[0].Folder, TNamespace::FromPath(dir.path()).Identifier());
  // The replacing snapshot brings its own spelling, so "State" has become "state".
  QCOMPARE(back.Views()[0].Name, QStringLiteral("state"));
  // With the version in front, read with the version.
  TMemoryStream s;
  m.SaveToStream(&s, 3, true);
  QCOMPARE(s.Size(), bytes.size() + 4);
  s.SetPosition(0);
  // The version argument is 0 although 3 was written; the load must still give equal views.
  back.LoadFromStream(&s, 0, true);
  QVERIFY(back.Views() == m.Views());
}

void TestViewState::emptyViewBytes() {
  // One view with nothing in it, named "State": every count 0, no item.
  const QByteArray bytes = QByteArray::fromHex(
      "01000000"  // one view
      "00000000"  // no expanded branches
      "00"        // no selection folder
      "00000000"  // nothing selected
      "00"
      "00"
      "00"        // no folder, top or focused item
      "00000000"  // root folder kind: the Desktop
      "00000000"  // no custom root path
      "00000000"  // no per-node storage
      "05000000"
      "53007400610074006500");  // "State"
  TViewManager m;
  Load(m, bytes);
  TViewManager::TView v;
  v.Name = "State";
  QCOMPARE(m.Views().size(), size_t(1));
  QVERIFY(m.Views()[0] == v);
  // Writing the view again must give the same bytes, which pins the layout in both directions.
  QCOMPARE(Save(m), bytes);
}

void TestViewState::endsEarly() {
  TViewManager m;
  TVirtualExplorerListviewEx L(nullptr);
  m.Snapshot("State", &L);
  const QByteArray bytes = Save(m);
  // Tries each shorter prefix, from no bytes at all to one byte missing; the full length is left
  // out because it loads.
  for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
    TViewManager back;
    QVERIFY_THROWS_EXCEPTION(EReadError, Load(back, bytes.left(cut)));
    // A failed load must not leave a half-read view in the store.
    QVERIFY(back.Views().empty());
  }
}

void TestViewState::damagedLengthIsAReadError_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("four billion views") << QByteArray::fromHex("FFFFFFFF00000000");
  // One view with one expanded branch, whose identifier claims 4294967295 bytes where three
  // follow.
  QTest::newRow("an identifier of 4 GB") << QByteArray::fromHex(
      "01000000"
      "01000000"
      "FFFFFFFF"
      "414141");
  // The length is 0x7FFFFFFF, 2147483647 characters; at two bytes each that no longer fits a
  // signed 32-bit number. Only one character follows.
  QTest::newRow("a name of 2 G characters") << QByteArray::fromHex(
      "01000000"
      "00000000"
      "00"
      "00000000"
      "00"
      "00"
      "00"
      "00000000"
      "00000000"
      "00000000"
      "FFFFFF7F"
      "4100");
  // The count reads as 0x0FFFFFFF, 268435455 entries, with four bytes left.
  QTest::newRow("a selection count beyond the bytes") << QByteArray::fromHex(
      "01000000"
      "00000000"
      "00"
      "FFFFFF0F"
      "00000000");
}

void TestViewState::damagedLengthIsAReadError() {
  QFETCH(QByteArray, bytes);
  TViewManager m;
  QVERIFY_THROWS_EXCEPTION(EReadError, Load(m, bytes));
  // The restore ignores it: the pane stays where it was.
  TVirtualExplorerListviewEx L(nullptr);
  RestoreViewStateText(
      &L, TMain::BytesToHex(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
  // A list view that has browsed nowhere has the Desktop as its root.
  QCOMPARE(L.RootFolderNamespace(), TNamespace::Desktop());
}

void TestViewState::captureAndRestore() {
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkpath("sub"));
  for (int i = 0; i < 40; ++i) {
    QFile f(dir.filePath(QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  TVirtualExplorerListviewEx L(nullptr);
  L.resize(300, 200);
  L.SetActive(true);
  L.BrowseTo(TNamespace::FromPath(dir.path()));
  const QString focused = dir.filePath("file30.txt");
  // Runs the event loop until the node exists, since the selection and focus below need it.
  QTRY_VERIFY(L.FindNode(focused));
  L.SetSelected(L.FindNode(dir.filePath("sub")), true);
  L.SetSelected(L.FindNode(focused), true);
  L.SetFocusedNode(L.FindNode(focused));
  const QString text = CaptureViewStateText(&L);
  QVERIFY(!text.isEmpty());
  QCOMPARE(text, text.toUpper());

  TVirtualExplorerListviewEx other(nullptr);
  other.resize(300, 200);
  other.SetActive(true);
  // The second view must not show the folder yet, or the checks below would prove nothing about
  // the restore.
  QTRY_VERIFY(!other.FindNode(dir.filePath("sub")));
  RestoreViewStateText(&other, "  " + text.toLower() + "\n");
  // Looks the node up first, so Selected is not asked about a node that is not there yet.
  QTRY_VERIFY(other.FindNode(focused) && other.Selected(other.FindNode(focused)));
  QCOMPARE(other.RootFolderNamespace(), TNamespace::FromPath(dir.path()));
  QCOMPARE(other.SelectedNodes().size(), 2);
  QVERIFY(other.Selected(other.FindNode(dir.filePath("sub"))));
  QCOMPARE(other.FocusedNode(), other.FindNode(focused));
}

void TestViewState::rawNamesSurvive() {
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  // The byte E9 alone is not valid UTF-8, so the name would not survive a conversion to text and
  // back.
  const QByteArray raw = base + "/caf\xe9";
  QVERIFY(::mkdir(raw.constData(), 0700) == 0);
  // A failed check returns from the slot early, so the removal hangs on a guard. Declared after
  // dir, it runs before the temporary folder itself is removed.
  const auto removeRaw = qScopeGuard([&] { ::rmdir(raw.constData()); });
  TVirtualExplorerListviewEx L(nullptr);
  L.BrowseTo(TNamespace::FromPath(raw));
  TViewManager m;
  m.Snapshot("State", &L);
  TViewManager back;
  Load(back, Save(m));
  TVirtualExplorerListviewEx other(nullptr);
  back.ShowView("State", &other);
  QCOMPARE(other.RootFolderNamespace().RawPath(), raw);
}

void TestViewState::viewNameIgnoresCase() {
  QTemporaryDir dir;
  TVirtualExplorerListviewEx L(nullptr);
  L.BrowseTo(TNamespace::FromPath(dir.path()));
  TViewManager m;
  m.Snapshot("sTATE", &L);
  TVirtualExplorerListviewEx other(nullptr);
  m.ShowView("Other", &other);  // no such view: nothing happens
  QCOMPARE(other.RootFolderNamespace(), TNamespace::Desktop());
  m.ShowView("State", &other);
  QCOMPARE(other.RootFolderNamespace(), TNamespace::FromPath(dir.path()));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestViewState)

#include "tst_viewstate.moc"
