// Location URIs in their one form, and the namespace items they make: the
// same folder however it is spelled, up to the root and then Computer, its
// items' URIs, its names, and the identifier kept in settings.
#include <QTest>

#include "platform/shell/core/LocationUri.h"
#include "platform/shell/core/Namespace.h"

// Checks on text alone that a location URI is brought to one spelling, and that the TNamespace
// items made from it agree on parent, name, child and stored identifier. A slot with a _data twin
// runs once for each row of that twin and fetches the columns by the names given there. In the
// tables of URIs and typed text, an empty expected value stands for a refusal. The slots share no
// fields, so none depends on another having run.
class TestLocationUri : public QObject {
  Q_OBJECT
 private slots:
  void canonicalForm_data();
  void canonicalForm();
  void parentsAndNames_data();
  void parentsAndNames();
  void childKeepsRawBytes();
  void namespaceOfTypedText_data();
  void namespaceOfTypedText();
  void identifierRoundTrip();
  void archiveOfAFile();
};

void TestLocationUri::canonicalForm_data() {
  QTest::addColumn<QByteArray>("uri");
  QTest::addColumn<QByteArray>("canonical");  // empty: not a location
  QTest::newRow("root") << QByteArray("sftp://host") << QByteArray("sftp://host/");
  // A trailing slash goes, except at the root, where the row above shows it being added.
  QTest::newRow("trailing slash") << QByteArray("sftp://host/a/b/")
                                  << QByteArray("sftp://host/a/b");
  // Only the scheme is lowered. The host keeps its capital, so spellings of a host that differ in
  // case stay different locations.
  QTest::newRow("scheme case") << QByteArray("SFTP://Host/a") << QByteArray("sftp://Host/a");
  QTest::newRow("escapes the same")
      << QByteArray("smb://h/a%20b/%c3%bc") << QByteArray("smb://h/a%20b/%C3%BC");
  QTest::newRow("a space typed") << QByteArray("smb://h/a b") << QByteArray("smb://h/a%20b");
  // Dot segments are resolved in the text: "." is dropped and ".." takes b with it, so a/./b/../c
  // becomes a/c. Where nothing is left to take away, as in the next row, the URI is refused rather
  // than held at the root.
  QTest::newRow("dots") << QByteArray("ftp://h/a/./b/../c") << QByteArray("ftp://h/a/c");
  QTest::newRow("above the root") << QByteArray("ftp://h/..") << QByteArray();
  QTest::newRow("double slashes") << QByteArray("dav://h//a//b") << QByteArray("dav://h/a/b");
  QTest::newRow("trash") << QByteArray("trash:///") << QByteArray("trash:///");
  QTest::newRow("user and port") << QByteArray("sftp://me@h:2222/x")
                                 << QByteArray("sftp://me@h:2222/x");
  QTest::newRow("a query is no folder") << QByteArray("dav://h/a?x=1") << QByteArray("dav://h/a");
  QTest::newRow("an encoded NUL") << QByteArray("sftp://h/a%00b") << QByteArray();
  QTest::newRow("file is local") << QByteArray("file:///tmp") << QByteArray();
  QTest::newRow("a web page") << QByteArray("https://example.com/") << QByteArray();
  QTest::newRow("no scheme") << QByteArray("/tmp/x") << QByteArray();
}

void TestLocationUri::canonicalForm() {
  QFETCH(QByteArray, uri);
  QFETCH(QByteArray, canonical);
  // A refusal comes back without a value and is turned into an empty array, so one comparison
  // serves both kinds of row. The second check leaves the refused rows out, as there is no value
  // to dereference.
  QCOMPARE(CanonicalLocationUri(uri).value_or(QByteArray()), canonical);
  // The form is a fixed point.
  if (!canonical.isEmpty()) QCOMPARE(*CanonicalLocationUri(canonical), canonical);
}

void TestLocationUri::parentsAndNames_data() {
  QTest::addColumn<QByteArray>("uri");
  QTest::addColumn<QString>("parent");  // "Computer" above a root
  QTest::addColumn<QString>("name");
  // User and port stay in the parent's URI, while the name is the last segment unescaped: a%20b
  // gives "a b".
  QTest::newRow("deep") << QByteArray("sftp://me@host:22/srv/a%20b") << "sftp://me@host:22/srv"
                        << "a b";
  QTest::newRow("below the root") << QByteArray("sftp://host/srv") << "sftp://host/"
                                  << "srv";
  // A root has no last segment to be named by, so it takes the host, without the user.
  QTest::newRow("root") << QByteArray("sftp://me@host/") << "Computer"
                        << "host";
  QTest::newRow("trash") << QByteArray("trash:///") << "Computer"
                         << "Trash";
  QTest::newRow("in the trash") << QByteArray("trash:///d/e") << "trash:///d"
                                << "e";
  QTest::newRow("network") << QByteArray("network:///") << "Computer"
                           << "Network";
}

void TestLocationUri::parentsAndNames() {
  QFETCH(QByteArray, uri);
  QFETCH(QString, parent);
  QFETCH(QString, name);
  const TNamespace ns = TNamespace::FromUri(uri);
  QVERIFY(ns.IsLocation());
  QVERIFY(!ns.IsFileSystem());
  QCOMPARE(ns.GetNameInFolder(), name);
  const std::optional<TNamespace> up = ns.Parent();
  QVERIFY(up);
  // "Computer" is a marker in the table and not a URI, so it is checked by kind instead of by
  // parsing name.
  if (parent == QLatin1String("Computer"))
    QVERIFY(up->IsComputer());
  else
    QCOMPARE(up->GetNameForParsing(), parent);
}

void TestLocationUri::childKeepsRawBytes() {
  const TNamespace dir = TNamespace::FromUri("sftp://h/d");
  const QByteArray raw("caf\xe9 #1?");  // Latin-1, not UTF-8; '#' and '?' in a name
  const TNamespace child = dir.Child(raw);
  QVERIFY(child.IsLocation());
  // The name is escaped byte by byte: E9 gives %E9, the space %20, '#' %23 and '?' %3F. A detour
  // through QString would lose the lone E9, which is not valid UTF-8, and an unescaped '#' or '?'
  // would end the path.
  QCOMPARE(child.Uri(), QByteArray("sftp://h/d/caf%E9%20%231%3F"));
  QCOMPARE(LocationBaseName(child.Uri()), raw);
  QCOMPARE(child.Parent(), dir);
  // A slash separates names, so a name holding one gives an invalid item and not a grandchild.
  QVERIFY(!dir.Child("a/b").IsValid());
}

void TestLocationUri::namespaceOfTypedText_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QByteArray>("uri");  // empty: refused
  QTest::newRow("sftp") << "sftp://host/dir" << QByteArray("sftp://host/dir");
  QTest::newRow("smb share") << "smb://nas/share/" << QByteArray("smb://nas/share");
  QTest::newRow("trash") << "trash:///" << QByteArray("trash:///");
  QTest::newRow("text with a space") << "smb://nas/my files" << QByteArray("smb://nas/my%20files");
  QTest::newRow("web page") << "https://example.com" << QByteArray();
}

void TestLocationUri::namespaceOfTypedText() {
  QFETCH(QString, typed);
  QFETCH(QByteArray, uri);
  const std::optional<TNamespace> ns = TNamespace::Parse(typed);
  if (uri.isEmpty()) {
    // Refused text may give no item at all or an item that is not a location; both pass.
    QVERIFY(!ns || !ns->IsLocation());
    return;
  }
  QVERIFY(ns);
  QCOMPARE(ns->Uri(), uri);
}

void TestLocationUri::identifierRoundTrip() {
  for (const QByteArray& uri : {QByteArray("sftp://me@h:2222/a%20b"), QByteArray("trash:///")}) {
    const TNamespace ns = TNamespace::FromUri(uri);
    // The items are compared and not the identifier's text, so its format may change as long as it
    // reads back to an equal item.
    QCOMPARE(TNamespace::FromIdentifier(ns.Identifier()), ns);
  }
  // A local folder and a location of the same text stay apart.
  QVERIFY(TNamespace::FromPath(QByteArray("/a")) != TNamespace::FromUri("sftp://h/a"));
}

// The two escapings can be followed in the first check: ':' becomes %3A and then %253A. The space
// is already %20 in the file URI, so it becomes %2520 and then %252520.
void TestLocationUri::archiveOfAFile() {
  // GVfs's archive backend names the archive by its file URI, escaped twice.
  QCOMPARE(ArchiveUriForPath("/tmp/a b.zip"),
           QByteArray("archive://file%253A%252F%252F%252Ftmp%252Fa%252520b.zip/"));
  QCOMPARE(LocationShownName(ArchiveUriForPath("/tmp/a b.zip")), QStringLiteral("a b.zip"));
  QVERIFY(IsBrowsableArchiveName("x.tar.gz"));
  QVERIFY(IsBrowsableArchiveName("Photos.ZIP"));
  // The ending alone is not enough: a name must stand before it.
  QVERIFY(!IsBrowsableArchiveName(".zip"));
  QVERIFY(!IsBrowsableArchiveName("notes.txt"));
  // Shown by the archive's path and the path inside; typed back, the same.
  const QByteArray inner =
      LocationChild(LocationChild(ArchiveUriForPath("/tmp/a b.zip"), "in ner"), "ü.txt");
  // The shown text joins the archive's path and the path inside with a plain slash, so parsing has
  // to find again where the archive ends. The two URIs cover the archive's own root and a file two
  // levels down.
  for (const QByteArray& uri : {ArchiveUriForPath("/tmp/a b.zip"), inner}) {
    const QString shown = LocationShownUri(uri);
    QVERIFY2(shown.startsWith(QStringLiteral("archive:///tmp/a b.zip/")), qPrintable(shown));
    const std::optional<TNamespace> typed = TNamespace::Parse(shown);
    QVERIFY(typed);
    QCOMPARE(typed->Uri(), *CanonicalLocationUri(uri));
  }
  QCOMPARE(LocationShownUri(inner), QStringLiteral("archive:///tmp/a b.zip/in ner/ü.txt"));
  // No part of this path has an archive's ending, so there is no place to split it.
  QVERIFY(!ArchiveUriFromShown("archive:///tmp/no archive here"));
  // So it is given on the command line and kept in the settings.
  QCOMPARE(TNamespace::FromUri("archive:///tmp/a b.zip/in ner/ü.txt").Uri(),
           *CanonicalLocationUri(inner));
  // Extract Here names its folder after the archive without its ending.
  QCOMPARE(ArchiveStem("photos.tar.gz"), QByteArray("photos"));
  QCOMPARE(ArchiveStem("Photos.ZIP"), QByteArray("Photos"));
  // Only the archive ending goes, not everything after the first dot: v1.2.tgz keeps its "1.2",
  // while .tar.gz above goes as a whole.
  QCOMPARE(ArchiveStem("v1.2.tgz"), QByteArray("v1.2"));
  QCOMPARE(ArchiveStem("notes.txt"), QByteArray("notes.txt"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestLocationUri)
#include "tst_locationuri.moc"
