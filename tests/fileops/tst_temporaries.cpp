// What a killed copy leaves behind: a copy notes the folders of its
// temporaries in a journal while it runs, and the start-up clean-up removes
// exactly the temporaries of processes that are gone, from a fixture of
// journals (gone, running, of another boot, of a reused pid) and folders
// holding temporaries, look-alikes and links.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "FileOpsFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/Temporaries.h"

namespace {

QByteArray Raw(const QTemporaryDir& dir) {
  return QFile::encodeName(dir.path());
}

bool LExists(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0;
}

timespec ChangeTime(const QByteArray& path) {
  struct stat st {};
  ::lstat(path.constData(), &st);
  return st.st_ctim;
}

bool Later(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// A journal in the format the copies write: a percent-encoded folder a line.
void WriteJournal(const QByteArray& path, const QList<QByteArray>& folders,
                  const QByteArray& cutShort = {}) {
  QByteArray text;
  for (const QByteArray& f : folders) text += f.toPercentEncoding("/") + '\n';
  WriteFile(path, text + cutShort.toPercentEncoding("/"), 0600);
}

}  // namespace

class TestTemporaries : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void namesOfTemporaries_data();
  void namesOfTemporaries();
  void aCopyNotesItsFoldersWhileItRuns();
  void startUpRemovesExactlyAKilledCopysTemporaries();

 private:
  QTemporaryDir state_;
  QByteArray journals_;
};

void TestTemporaries::initTestCase() {
  QVERIFY(state_.isValid());
  qputenv("XDG_STATE_HOME", Raw(state_));
  journals_ = Raw(state_) + "/hexapane/temporaries";
  QCOMPARE(temporaries::JournalDir(), journals_);
}

void TestTemporaries::namesOfTemporaries_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<bool>("temporary");
  QTest::newRow("a copy's") << temporaries::NewTemporaryName() << true;
  QTest::newRow("a copy's, short") << QByteArray(".hexapane-0.part") << true;
  QTest::newRow("a new item's") << QByteArray(".hexapane-new-3fa9c0.part") << true;
  QTest::newRow("no dot") << QByteArray("hexapane-k3j9.part") << false;
  QTest::newRow("other ending") << QByteArray(".hexapane-k3j9.partial") << false;
  QTest::newRow("nothing between") << QByteArray(".hexapane-.part") << false;
  QTest::newRow("capitals") << QByteArray(".hexapane-K3J9.part") << false;
  QTest::newRow("a user's name") << QByteArray(".hexapane-my notes.part") << false;
  QTest::newRow("new item, not hex") << QByteArray(".hexapane-new-xyz.part") << false;
  QTest::newRow("the thumbnail cache's") << QByteArray("a.png.hexapane-12-3.tmp") << false;
}

void TestTemporaries::namesOfTemporaries() {
  QFETCH(QByteArray, name);
  QFETCH(bool, temporary);
  QCOMPARE(temporaries::IsTemporaryName(name), temporary);
}

void TestTemporaries::aCopyNotesItsFoldersWhileItRuns() {
  QTemporaryDir src, dst;
  MakeTree(Raw(src), {"d tree 0755", "f tree/a.txt 0644 aaaa", "d tree/sub 0755",
                      "f tree/sub/b.txt 0644 bbbb"});
  auto fs = std::make_shared<TFaultyFs>();
  fs->anonymousFiles = false;  // named temporaries, which a kill would leave
  QSet<QByteArray> noted;
  fs->onData = [&](qint64) {
    for (const QByteArray& name : Names(journals_)) {
      QList<QByteArray> lines = ReadFile(journals_ + '/' + name).split('\n');
      lines.removeLast();
      for (const QByteArray& l : lines) noted.insert(QByteArray::fromPercentEncoding(l));
    }
  };
  TTestAnswerer answerer;
  QVERIFY(RunOp(MakeRequest(FileOpKind::Copy, {Raw(src) + "/tree"}, Raw(dst)), answerer, fs).Ok());
  QByteArray real;
  QVERIFY(RealFileSystem()->RealPath(Raw(dst), &real) == 0);
  QCOMPARE(noted, (QSet<QByteArray>{real + "/tree", real + "/tree/sub"}));
  // The copy is over: its journal is gone.
  QCOMPARE(Names(journals_), QList<QByteArray>());
}

void TestTemporaries::startUpRemovesExactlyAKilledCopysTemporaries() {
  QTemporaryDir root, elsewhere;
  const QByteArray r = Raw(root);
  for (const char* d : {"/a", "/b", "/c", "/d", "/e"})
    QCOMPARE(::mkdir((r + d).constData(), 0755), 0);
  QCOMPARE(::symlink((r + "/c").constData(), (r + "/link-to-c").constData()), 0);
  const QByteArray a = r + "/a", b = r + "/b", d = r + "/d", e = r + "/e";

  // A running Hexapane (this one) writes into b.
  temporaries::Journal live(*RealFileSystem(), journals_);
  live.Note(b);
  const QList<QByteArray> mine = Names(journals_);
  QCOMPARE(mine.size(), 1);
  const QList<QByteArray> id = mine.first().split('_');  // pid, start, boot, n
  QCOMPARE(id.size(), 4);
  // Killed ones: this pid when another process had it, a pid that cannot
  // be, and this process's numbers from another boot.
  const QByteArray reused = journals_ + '/' + id[0] + '_' +
                            QByteArray::number(id[1].toLongLong() - 1) + '_' + id[2] + "_0";
  const QByteArray noPid = journals_ + "/4194305_" + id[1] + '_' + id[2] + "_0";
  const QByteArray lastBoot =
      journals_ + '/' + id[0] + '_' + id[1] + "_00000000000000000000000000000000_0";
  WriteJournal(reused, {a, b}, e);  // b is being written; e's line was cut by the kill
  WriteJournal(noPid, {a, r + "/link-to-c"});
  WriteJournal(lastBoot, {d});

  const QList<QByteArray> stale = {a + "/.hexapane-k3j9x.part", a + "/.hexapane-new-3fa9.part",
                                   a + "/.hexapane-q1.part", d + "/.hexapane-d1.part"};
  QList<QByteArray> kept = {a + "/notes.txt",
                            a + "/.hexapane-abc.partial",
                            a + "/.hexapane-ABC.part",
                            a + "/.hexapane-.part",
                            a + "/.hexapane-new-xyz.part",
                            a + "/hexapane-abc.part",
                            b + "/.hexapane-live1.part",
                            r + "/c/.hexapane-c1.part",
                            e + "/.hexapane-e1.part"};
  for (const QByteArray& f : stale + kept)
    if (!f.endsWith("q1.part")) WriteFile(f, "partial");
  // A link a copy was placing: the link goes, never what it points to.
  const QByteArray target = Raw(elsewhere) + "/precious.txt";
  WriteFile(target, "keep me");
  QCOMPARE(::symlink(target.constData(), (a + "/.hexapane-q1.part").constData()), 0);
  QCOMPARE(::mkdir((a + "/.hexapane-dir1.part").constData(), 0755), 0);
  kept << a + "/.hexapane-dir1.part" << target;

  // "Before this process started": once the disk's clock has passed the
  // planted files. A temporary made after that is a running copy's.
  timespec latest{};
  for (const QByteArray& f : stale + kept)
    if (Later(ChangeTime(f), latest)) latest = ChangeTime(f);
  const QByteArray probe = r + "/probe";
  QTRY_VERIFY((WriteFile(probe, "x"), Later(ChangeTime(probe), latest)));
  const timespec before = ChangeTime(probe);
  WriteFile(a + "/.hexapane-fresh1.part", "being written");
  kept << a + "/.hexapane-fresh1.part";

  QObject receiver;
  std::optional<temporaries::CleanupReport> report;
  temporaries::StartCleanup(journals_, before, &receiver,
                            [&](temporaries::CleanupReport got) { report = got; });
  QTRY_VERIFY(report.has_value());

  QList<QByteArray> removed = report->removed;
  std::sort(removed.begin(), removed.end());
  QList<QByteArray> expected = stale;
  std::sort(expected.begin(), expected.end());
  QCOMPARE(removed, expected);
  for (const QByteArray& f : stale) QVERIFY2(!LExists(f), f.constData());
  for (const QByteArray& f : kept) QVERIFY2(LExists(f), f.constData());
  // The journals of processes gone go; the one naming b stays for the next
  // start, and so does the running one's.
  QCOMPARE(report->journalsRemoved, 2);
  QVERIFY(!LExists(noPid) && !LExists(lastBoot));
  QVERIFY(LExists(reused));
  QVERIFY(LExists(journals_ + '/' + mine.first()));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestTemporaries)
#include "tst_temporaries.moc"
