// Bookmarks in the GTK bookmarks file, shared with the other file managers
// and the file dialogs: what Hexapane adds appears there, what others add
// appears in the places, and lines it does not touch stay as they were.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LocationWaits.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/locations/Bookmarks.h"
#include "platform/shell/locations/Places.h"

// One test checks the text edits alone, as a table of before and after; the other two use a real
// bookmarks file in config_ and the Places singleton. The file outlives a single test, so both
// write its starting content themselves.
class TestBookmarks : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void editsKeepOtherLines_data();
  void editsKeepOtherLines();
  void addedInHexapaneAppearInTheFile();
  void addedElsewhereAppearInThePlaces();

 private:
  QByteArray File() const { return BookmarksFilePath(); }
  // Finds a bookmark by its shown name, or gives null. The pointer leads into the list of places,
  // which changes with the file, so it is used at once and looked up anew after a wait.
  const Place* PlaceNamed(const QString& name) const;
  QTemporaryDir config_;
};

// Must run before the bookmarks path or Places is first used, so that the tests write to the
// temporary folder and not to the bookmarks of the person running them.
void TestBookmarks::initTestCase() {
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void TestBookmarks::editsKeepOtherLines_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("folder");
  QTest::addColumn<bool>("add");
  QTest::addColumn<QByteArray>("after");
  // The space in "/srv/a b" must be written as %20, since a plain space separates the address from
  // its label.
  QTest::newRow("add to an empty file")
      << QByteArray() << QByteArray("/srv/a b") << true << QByteArray("file:///srv/a%20b\n");
  QTest::newRow("add keeps labels")
      << QByteArray("file:///x Mine\nsftp://h/d Work\n") << QByteArray("/srv") << true
      << QByteArray("file:///x Mine\nsftp://h/d Work\nfile:///srv\n");
  // A folder that is already listed is not added twice; the text comes back as it was.
  QTest::newRow("added once") << QByteArray("file:///srv\n") << QByteArray("/srv") << true
                              << QByteArray("file:///srv\n");
  QTest::newRow("no final newline") << QByteArray("file:///x") << QByteArray("/y") << true
                                    << QByteArray("file:///x\nfile:///y\n");
  // The match is on the address alone: the line goes along with its label, "Server things".
  QTest::newRow("remove keeps the rest")
      << QByteArray("file:///x Mine\nfile:///srv Server things\nsftp://h/d Work\n")
      << QByteArray("/srv") << false << QByteArray("file:///x Mine\nsftp://h/d Work\n");
  // Not just local folders: an sftp address is matched in the same way.
  QTest::newRow("remove a location")
      << QByteArray("file:///x\nsftp://h/d Work\n") << QByteArray("sftp://h/d") << false
      << QByteArray("file:///x\n");
  QTest::newRow("remove the last")
      << QByteArray("file:///x\n") << QByteArray("/x") << false << QByteArray();
}

// Works on text in memory, with no file or Places involved. FromPathOrUri lets one column hold
// both local paths and addresses.
void TestBookmarks::editsKeepOtherLines() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, folder);
  QFETCH(bool, add);
  QFETCH(QByteArray, after);
  const TNamespace f = TNamespace::FromPathOrUri(folder);
  QCOMPARE(add ? WithBookmark(before, f) : WithoutBookmark(before, f), after);
}

const Place* TestBookmarks::PlaceNamed(const QString& name) const {
  for (const Place& p : Places::Instance().All())
    if (p.kind == Place::Kind::Bookmark && p.name == name) return &p;
  return nullptr;
}

void TestBookmarks::addedInHexapaneAppearInTheFile() {
  QTemporaryDir folder;
  const TNamespace ns = TNamespace::FromPath(QFile::encodeName(folder.path()));
  WriteFile(File(), "");
  QVERIFY(QDir().mkpath(QFile::decodeName(ParentPath(File()))));
  WriteFile(File(), "file:///kept Kept as it was\n");
  Places& places = Places::Instance();
  // Success is reported as an empty string, so a text that is not a result marks the time before
  // the callback has run.
  QString error = QStringLiteral("not done");
  places.AddBookmark(ns, [&](const QString& e) { error = e; });
  QTRY_VERIFY(error != QStringLiteral("not done"));
  QCOMPARE(error, QString());
  // The line that was there keeps its label and its place, and the new one follows it.
  QCOMPARE(ReadAll(File()), "file:///kept Kept as it was\n" + PathToFileUrl(ns.RawPath()) + '\n');
  // The places are read again after the file has changed, so they may lag behind the callback;
  // hence the repeated tries.
  QTRY_VERIFY(places.IsBookmarked(ns));
  QVERIFY(PlaceNamed(ns.GetNameInFolder()));
  error = QStringLiteral("not done");
  places.RemoveBookmark(ns, [&](const QString& e) { error = e; });
  QTRY_VERIFY(error != QStringLiteral("not done"));
  // Taking the bookmark out gives back the starting file byte for byte.
  QCOMPARE(ReadAll(File()), QByteArray("file:///kept Kept as it was\n"));
  QTRY_VERIFY(!places.IsBookmarked(ns));
}

void TestBookmarks::addedElsewhereAppearInThePlaces() {
  QDir().mkpath(QFile::decodeName(ParentPath(File())));
  // As Nautilus writes them: a URI and a label of its own.
  WriteFile(File(), "sftp://server.example/srv/data Data on the server\nfile:///tmp\n");
  Places& places = Places::Instance();
  // Read as the file changes, without being asked to.
  QTRY_VERIFY(PlaceNamed(QStringLiteral("Data on the server")));
  // The label is just the shown name; the folder still comes from the address in front of it.
  QCOMPARE(PlaceNamed(QStringLiteral("Data on the server"))->folder,
           TNamespace::FromUri("sftp://server.example/srv/data"));
  QVERIFY(PlaceNamed(QStringLiteral("tmp")));
  QVERIFY(places.IsBookmarked(TNamespace::FromPath(QByteArray("/tmp"))));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestBookmarks)
#include "tst_bookmarks.moc"
