// Files on the clipboard in the forms GNOME, KDE and every uri-list reader
// use: what we write reads back the way they read it, and what they write
// reads back here, raw name bytes included.
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "platform/shell/fileops/ClipboardFormats.h"

// The two URL functions are tested alone first, then encoding and decoding of whole file lists.
// The lists go through QMimeData objects made here, so the desktop's clipboard is never read or
// changed.
class TestClipboard : public QObject {
  Q_OBJECT
 private slots:
  void urlRoundTrip_data();
  void urlRoundTrip();
  void foreignUrls_data();
  void foreignUrls();
  void oursReadAsGnomeAndKde_data();
  void oursReadAsGnomeAndKde();
  void theirsReadHere_data();
  void theirsReadHere();
};

void TestClipboard::urlRoundTrip_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("url");
  QTest::newRow("plain") << QByteArray("/home/u/a.txt") << QByteArray("file:///home/u/a.txt");
  // A bare '#' would start a fragment and a bare '%' an escape, so both must be encoded along with
  // the space.
  QTest::newRow("space, hash, percent")
      << QByteArray("/a b/#1 100%") << QByteArray("file:///a%20b/%231%20100%25");
  QTest::newRow("utf-8") << QByteArray("/\xc3\xa9") << QByteArray("file:///%C3%A9");
  // One raw byte gives one escape, %E9; the same letter in UTF-8, in the row above, gives two.
  QTest::newRow("latin-1 byte") << QByteArray("/caf\xe9") << QByteArray("file:///caf%E9");
  QTest::newRow("newline") << QByteArray("/a\nb") << QByteArray("file:///a%0Ab");
}

void TestClipboard::urlRoundTrip() {
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, url);
  QCOMPARE(PathToFileUrl(path), url);
  QCOMPARE(FileUrlToPath(url), std::optional<QByteArray>(path));
  // Qt's own reader agrees wherever the name is text.
  if (!path.contains('\xe9') || path.contains("\xc3\xa9"))
    QCOMPARE(QUrl::fromEncoded(url).toLocalFile(), QString::fromUtf8(path));
}

void TestClipboard::foreignUrls_data() {
  QTest::addColumn<QByteArray>("url");
  QTest::addColumn<QByteArray>("path");  // empty: not a local file
  QTest::newRow("localhost") << QByteArray("file://localhost/etc/x") << QByteArray("/etc/x");
  QTest::newRow("single slash") << QByteArray("file:/etc/x") << QByteArray("/etc/x");
  // A path on another host must not be taken for the local file of the same path.
  QTest::newRow("other host") << QByteArray("file://server/etc/x") << QByteArray();
  QTest::newRow("http") << QByteArray("http://example.org/x") << QByteArray();
  QTest::newRow("relative") << QByteArray("file:etc/x") << QByteArray();
  // Decoded, %00 would put a NUL in the path, and a system call would stop reading there and see
  // "/a".
  QTest::newRow("encoded nul") << QByteArray("file:///a%00b") << QByteArray();
}

void TestClipboard::foreignUrls() {
  QFETCH(QByteArray, url);
  QFETCH(QByteArray, path);
  const auto got = FileUrlToPath(url);
  // A row with an empty path expects no value at all, not an empty path.
  QCOMPARE(got.has_value(), !path.isEmpty());
  if (got) QCOMPARE(*got, path);
}

void TestClipboard::oursReadAsGnomeAndKde_data() {
  QTest::addColumn<bool>("cut");
  QTest::newRow("copy") << false;
  QTest::newRow("cut") << true;
}

void TestClipboard::oursReadAsGnomeAndKde() {
  QFETCH(bool, cut);
  const QList<QByteArray> paths{"/home/u/a b.txt", "/home/u/caf\xe9"};
  QMimeData data;
  EncodeClipboardFiles({paths, cut}, &data);
  // As Nautilus reads it: the verb line, then one URL a line.
  const QList<QByteArray> gnome = data.data("x-special/gnome-copied-files").split('\n');
  // Exactly three lines: a newline after the last URL would make split() return a fourth, empty
  // one.
  QCOMPARE(gnome, (QList<QByteArray>{cut ? "cut" : "copy", "file:///home/u/a%20b.txt",
                                     "file:///home/u/caf%E9"}));
  // As KDE reads it: a uri-list with CRLF line ends, and the cut marker.
  QCOMPARE(data.data("text/uri-list"), "file:///home/u/a%20b.txt\r\nfile:///home/u/caf%E9\r\n");
  // The marker is written for a copy too, as "0", rather than left out.
  QCOMPARE(data.data("application/x-kde-cutselection"), cut ? "1" : "0");
  QCOMPARE(QUrl::fromEncoded("file:///home/u/a%20b.txt").toLocalFile(), "/home/u/a b.txt");
  QVERIFY(data.hasText());
  // And back here.
  const auto back = DecodeClipboardFiles(&data);
  // Stops the test here if nothing was decoded, since the next lines dereference the optional.
  QVERIFY(back);
  QCOMPARE(back->paths, paths);
  QCOMPARE(back->cut, cut);
}

void TestClipboard::theirsReadHere_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<bool>("cut");
  // Each row names the same two files, so one expected list serves them all. %FF decodes to a byte
  // that no UTF-8 text contains, which shows that names are kept raw.
  QTest::newRow("nautilus cut") << "x-special/gnome-copied-files"
                                << QByteArray("cut\nfile:///tmp/a%20b\nfile:///tmp/%FF") << true;
  // The newline at the end must not add a third, empty path.
  QTest::newRow("nautilus copy, trailing newline")
      << "x-special/gnome-copied-files" << QByteArray("copy\nfile:///tmp/a%20b\nfile:///tmp/%FF\n")
      << false;
  // Lines that start with '#' are comments in a uri-list, and the CRLF ends must not leave a CR in
  // the names. With no cut marker the files count as copied.
  QTest::newRow("plain uri-list") << "text/uri-list"
                                  << QByteArray(
                                         "# comment\r\nfile:///tmp/a%20b\r\nfile:///tmp/%FF\r\n")
                                  << false;
  // "kde" is not a MIME type: it tells the test to set both the uri-list and the cut marker, as
  // the cut is not told by the list itself. The lines end in a bare LF here.
  QTest::newRow("dolphin cut") << "kde" << QByteArray("file:///tmp/a%20b\nfile:///tmp/%FF") << true;
  // The list travels as plain text, with a marker line first and the verb on the second line.
  QTest::newRow("nautilus 44 text")
      << "text/plain"
      << QByteArray("x-special/nautilus-clipboard\ncut\nfile:///tmp/a%20b\nfile:///tmp/%FF\n")
      << true;
}

void TestClipboard::theirsReadHere() {
  QFETCH(QString, format);
  QFETCH(QByteArray, content);
  QFETCH(bool, cut);
  QMimeData data;
  if (format == "kde") {
    data.setData("text/uri-list", content);
    data.setData("application/x-kde-cutselection", "1");
  } else {
    data.setData(format, content);
  }
  const auto files = DecodeClipboardFiles(&data);
  QVERIFY(files);
  QCOMPARE(files->paths, (QList<QByteArray>{"/tmp/a b", "/tmp/\xff"}));
  QCOMPARE(files->cut, cut);
  // Ordinary text shares its format with the row above that has the marker line, so without that
  // line it must not be taken for files.
  QMimeData text;
  text.setText("just words");
  QVERIFY(!DecodeClipboardFiles(&text));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
