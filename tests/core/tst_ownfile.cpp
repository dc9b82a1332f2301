// What the program reads on its own account (settings, .hidden, template
// descriptions, user-dirs.dirs): only regular files, never blocking on a
// FIFO, never through a final link unless asked, and never past a bound.
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>

#include "platform/shell/core/OwnFile.h"

// Runs ReadOwnFile over one kind of file system object per row. readers_data names the kind,
// whether a final link is followed and what is expected; readers builds the object in a fresh
// folder, reads it with a bound of 4096 bytes and compares the result. Refusal gives no content,
// and the separate flag is expected only for the file that exceeds the bound.
class TestOwnFile : public QObject {
  Q_OBJECT
 private slots:
  void readers_data();
  void readers();
};

void TestOwnFile::readers_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<bool>("followLink");
  QTest::addColumn<bool>("read");
  QTest::addColumn<bool>("tooLarge");
  QTest::newRow("a regular file") << "file" << false << true << false;
  // Empty content still counts as read, which keeps an empty file apart from a missing one.
  QTest::newRow("an empty file") << "empty" << false << true << false;
  QTest::newRow("a FIFO: refused at once") << "fifo" << false << false << false;
  // Following the link does not lift the rule: its target has no writer, so an ordinary blocking
  // open for reading would hang here.
  QTest::newRow("a FIFO behind a followed link") << "fifo-link" << true << false << false;
  QTest::newRow("a link, not followed") << "link" << false << false << false;
  QTest::newRow("a link, followed") << "link" << true << true << false;
  QTest::newRow("a folder") << "folder" << false << false << false;
  QTest::newRow("larger than the bound") << "large" << false << false << true;
  QTest::newRow("a device") << "device" << true << false << false;
  QTest::newRow("missing") << "missing" << false << false << false;
}

void TestOwnFile::readers() {
  QFETCH(QString, kind);
  QFETCH(bool, followLink);
  QFETCH(bool, read);
  QFETCH(bool, tooLarge);
  QTemporaryDir dir;
  const QByteArray base = QFile::encodeName(dir.path());
  const QByteArray target = base + "/target";
  QByteArray path = base + "/under-test";
  // The QFile closes when the lambda ends, so the bytes are written before ReadOwnFile opens the
  // path.
  const auto write = [](const QByteArray& p, const QByteArray& bytes) {
    QFile f(QFile::decodeName(p));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  if (kind == "file") write(path, "[Main]\nLayout=4\n");
  if (kind == "empty") write(path, {});
  if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
  if (kind == "fifo-link") {
    QCOMPARE(::mkfifo(target.constData(), 0600), 0);
    QCOMPARE(::symlink(target.constData(), path.constData()), 0);
  }
  if (kind == "link") {
    write(target, "behind the link");
    QCOMPARE(::symlink(target.constData(), path.constData()), 0);
  }
  if (kind == "folder") QCOMPARE(::mkdir(path.constData(), 0700), 0);
  // One byte more than the bound of 4096.
  if (kind == "large") write(path, QByteArray(4097, 'x'));
  // This device never runs out of bytes, yet the row expects no too-large flag: it is refused for
  // its kind, not its length.
  if (kind == "device") path = "/dev/zero";
  bool large = false;
  const std::optional<QByteArray> content = ReadOwnFile(path, 4096, followLink, &large);
  QCOMPARE(content.has_value(), read);
  QCOMPARE(large, tooLarge);
  if (kind == "file") QCOMPARE(*content, QByteArray("[Main]\nLayout=4\n"));
  if (kind == "link" && read) QCOMPARE(*content, QByteArray("behind the link"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestOwnFile)
#include "tst_ownfile.moc"
