// Copy, move and link through the engine, run on the test's thread with a
// test answerer: trees with links, modes and times; each conflict choice;
// cancel, a killed process, a full disk and a refused write losing
// nothing; moves across disks; refusals; names that are not UTF-8.
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <thread>

#include "FileOpsFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/fileops/Temporaries.h"

using namespace std::chrono_literals;

namespace {

// Each entry is a kind letter (d folder, f file, l link), a path, then an octal mode with optional
// content, or the link's target. The entries are picked to trip a careless copy: a file and a
// folder without write permission, an execute bit, and links that are relative, absolute, dangling
// and pointing upwards. A parent stands before its children.
const QStringList kTree = {
    "d top 0755",
    "f top/a.txt 0644 alpha",
    "f top/run.sh 0750 #!/bin/sh",
    "f top/secret 0600 hush",
    "f top/readonly 0444 fixed",
    "d top/sub 0711",
    "f top/sub/deep.bin 0640 deep data",
    "d top/sub/empty 0500",
    "l top/rel-link sub/deep.bin",
    "l top/out-link /etc/hostname",
    "l top/dangling does-not-exist",
    "l top/sub/up-link ../a.txt",
};

// Joins bytes, not QStrings, so a name that is not valid UTF-8 passes through unchanged. A rel
// that ends in a slash keeps it, which lets progressIsThrottled append a file number to "many/".
QByteArray P(const QTemporaryDir& dir, const char* rel) {
  return QFile::encodeName(dir.path()) + '/' + rel;
}

// Real names in a folder, without the hidden temporaries.
QList<QByteArray> RealNames(const QByteArray& dir) {
  QList<QByteArray> names;
  for (const QByteArray& n : Names(dir))
    if (!CopyEngine::IsTemporaryName(n)) names.append(n);
  return names;
}

// The complement of RealNames, sorted out by the engine's own test for temporary names, so the
// naming pattern is not repeated here. It looks at one folder and not below it, so a test has to
// ask about the subfolder where the copy was writing.
QList<QByteArray> Temporaries(const QByteArray& dir) {
  QList<QByteArray> names;
  for (const QByteArray& n : Names(dir))
    if (CopyEngine::IsTemporaryName(n)) names.append(n);
  return names;
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name. Each test makes its own temporary folders, so the tests do not depend
// on their order.
class TestCopyMove : public QObject {
  Q_OBJECT
 private slots:
  void copyAndMoveKeepTree_data();
  void copyAndMoveKeepTree();
  void fileConflict_data();
  void fileConflict();
  void folderMergeAsksOnce_data();
  void folderMergeAsksOnce();
  void applyToAllAsksOnce();
  void refused_data();
  void refused();
  void cancelHalfWayLeavesNoPartialFile();
  void killedProcessLeavesOnlyHiddenTemporaries();
  void faultMidCopyLosesNothing_data();
  void faultMidCopyLosesNothing();
  void replaceKeepsOriginalUntilWhole();
  void crossDeviceMove_data();
  void crossDeviceMove();
  void moveWithinDiskIsRenames();
  void nonUtf8NameCopiedAndMoved();
  void linkCreatesLinks();
  void progressIsThrottled();
  void queuedOperationAsksThroughSignal();
  void cancelReleasesAWaitingQuestion();
  void smallFilesInParallelStillAsk_data();
  void smallFilesInParallelStillAsk();
};

// The kind travels through the table as an int and is cast back in the test. The type in addColumn
// and the one in QFETCH have to match exactly, or the fetch aborts.
void TestCopyMove::copyAndMoveKeepTree_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("copy") << int(FileOpKind::Copy);
  QTest::newRow("move") << int(FileOpKind::Move);
}

void TestCopyMove::copyAndMoveKeepTree() {
  QFETCH(int, kind);
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), kTree);
  MakeTree(QFile::encodeName(src.path()), {"f single.txt 0604 one"});
  // Taken before the run because a move empties the source. The same snapshot then serves as the
  // expected state of the destination for both kinds.
  const auto before = Snapshot(QFile::encodeName(src.path()));
  // No answers are scripted, since nothing in the empty destination can conflict. A question asked
  // anyway shows up in Asked() below.
  TTestAnswerer answerer;
  const auto result = RunOp(MakeRequest(FileOpKind(kind), {P(src, "top"), P(src, "single.txt")},
                                        QFile::encodeName(dst.path())),
                            answerer);
  QVERIFY2(result.Ok(), qPrintable(result.refused + result.errors.join('\n')));
  QVERIFY(answerer.Asked().isEmpty());
  QCOMPARE(Snapshot(QFile::encodeName(dst.path())), before);
  // The result counts the items the caller named, not what lies inside them: two for "top" and
  // "single.txt", however many entries "top" holds. For a copy, created lists them in the order
  // they were requested.
  if (FileOpKind(kind) == FileOpKind::Move) {
    QVERIFY(Names(QFile::encodeName(src.path())).isEmpty());
    QCOMPARE(result.moved.size(), 2);
  } else {
    QCOMPARE(Snapshot(QFile::encodeName(src.path())), before);
    QCOMPARE(result.created, (QList<QByteArray>{P(dst, "top"), P(dst, "single.txt")}));
  }
  QVERIFY(Temporaries(P(dst, "top")).isEmpty());
}

// For "keep both" the expected names stand in byte order: the space in "a (2).txt" (0x20) sorts
// before the dot in "a.txt" (0x2E). The content column is about "a.txt" alone, which still reads
// "old" there because the incoming file takes the new name.
void TestCopyMove::fileConflict_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QByteArrayList>("names");
  QTest::addColumn<QByteArray>("content");  // of "a.txt" after
  for (int kind : {int(FileOpKind::Copy), int(FileOpKind::Move)}) {
    const char* k = kind == int(FileOpKind::Copy) ? "copy" : "move";
    QTest::addRow("%s replace", k)
        << kind << int(FileOpAnswer::Replace) << QByteArrayList{"a.txt"} << QByteArray("new");
    QTest::addRow("%s skip", k) << kind << int(FileOpAnswer::Skip) << QByteArrayList{"a.txt"}
                                << QByteArray("old");
    QTest::addRow("%s keep both", k) << kind << int(FileOpAnswer::KeepBoth)
                                     << QByteArrayList{"a (2).txt", "a.txt"} << QByteArray("old");
  }
}

void TestCopyMove::fileConflict() {
  QFETCH(int, kind);
  QFETCH(int, answer);
  QFETCH(QByteArrayList, names);
  QFETCH(QByteArray, content);
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "new");
  WriteFile(P(dst, "a.txt"), "old");
  // The second member of an answer is "apply to all"; false makes it count for this one question.
  TTestAnswerer answerer({{FileOpAnswer(answer), false}});
  const auto result = RunOp(
      MakeRequest(FileOpKind(kind), {P(src, "a.txt")}, QFile::encodeName(dst.path())), answerer);
  QCOMPARE(answerer.Asked().size(), 1);
  QCOMPARE(answerer.Asked()[0].kind, FileOpQuestion::Conflict);
  QCOMPARE(answerer.Asked()[0].target, P(dst, "a.txt"));
  QCOMPARE(Names(QFile::encodeName(dst.path())), names);
  QCOMPARE(ReadFile(P(dst, "a.txt")), content);
  if (FileOpAnswer(answer) == FileOpAnswer::KeepBoth)
    QCOMPARE(ReadFile(P(dst, "a (2).txt")), "new");
  // A skipped source stays where it was; a moved one is gone.
  const bool moved =
      FileOpKind(kind) == FileOpKind::Move && FileOpAnswer(answer) != FileOpAnswer::Skip;
  // For example, a move answered with Skip leaves the source in place, while one answered with
  // Keep Both removes it, because the file did arrive, under another name.
  QCOMPARE(Exists(P(src, "a.txt")), !moved);
  // Skipping the only file still counts as a completed operation, not as a cancelled one.
  QVERIFY(!result.cancelled);
}

// Replace, given for a folder, means merge: "mine.txt" stays and "theirs.txt" joins it. With Keep
// Both the incoming folder becomes "dir (2)" as a whole, so "dir" holds just "mine.txt", as it
// does after Skip.
void TestCopyMove::folderMergeAsksOnce_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QByteArrayList>("topNames");
  QTest::addColumn<QByteArrayList>("mergedNames");
  QTest::newRow("merge") << int(FileOpAnswer::Replace) << QByteArrayList{"dir"}
                         << QByteArrayList{"mine.txt", "theirs.txt"};
  QTest::newRow("skip") << int(FileOpAnswer::Skip) << QByteArrayList{"dir"}
                        << QByteArrayList{"mine.txt"};
  QTest::newRow("keep both") << int(FileOpAnswer::KeepBoth) << QByteArrayList{"dir", "dir (2)"}
                             << QByteArrayList{"mine.txt"};
}

void TestCopyMove::folderMergeAsksOnce() {
  QFETCH(int, answer);
  QFETCH(QByteArrayList, topNames);
  QFETCH(QByteArrayList, mergedNames);
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), {"d dir", "f dir/theirs.txt 0644 t"});
  MakeTree(QFile::encodeName(dst.path()), {"d dir", "f dir/mine.txt 0644 m"});
  TTestAnswerer answerer({{FileOpAnswer(answer), false}});
  RunOp(MakeRequest(FileOpKind::Copy, {P(src, "dir")}, QFile::encodeName(dst.path())), answerer);
  // The file inside the folder clashes with nothing, so the folder itself is the one thing to ask
  // about, and the question's kind differs from that of a file conflict.
  QCOMPARE(answerer.Asked().size(), 1);
  QCOMPARE(answerer.Asked()[0].kind, FileOpQuestion::FolderMerge);
  QCOMPARE(Names(QFile::encodeName(dst.path())), topNames);
  QCOMPARE(Names(P(dst, "dir")), mergedNames);
}

void TestCopyMove::applyToAllAsksOnce() {
  QTemporaryDir src, dst;
  for (const char* n : {"1.txt", "2.txt", "3.txt"}) {
    WriteFile(P(src, n), "new");
    WriteFile(P(dst, n), "old");
  }
  // The second answer is a trap. If the engine forgot "apply to all" and asked about "2.txt", it
  // would be told to cancel, and the result would no longer be Ok.
  TTestAnswerer answerer({{FileOpAnswer::Replace, true}, {FileOpAnswer::Cancel, false}});
  const auto result =
      RunOp(MakeRequest(FileOpKind::Copy, {P(src, "1.txt"), P(src, "2.txt"), P(src, "3.txt")},
                        QFile::encodeName(dst.path())),
            answerer);
  QVERIFY(result.Ok());
  QCOMPARE(answerer.Asked().size(), 1);
  for (const char* n : {"1.txt", "2.txt", "3.txt"}) QCOMPARE(ReadFile(P(dst, n)), "new");
}

// Source and destination are both relative to one temporary folder. The messages are compared in
// full, so their wording is part of the test: the verb follows the kind, and the name shown is the
// last part of the path, "a.txt" for "top/a.txt".
void TestCopyMove::refused_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<QByteArray>("source");
  QTest::addColumn<QByteArray>("dest");
  QTest::addColumn<QString>("message");
  QTest::newRow("folder into itself")
      << int(FileOpKind::Copy) << QByteArray("top") << QByteArray("top")
      << "The folder “top” cannot be copied into itself.";
  QTest::newRow("folder into its child")
      << int(FileOpKind::Move) << QByteArray("top") << QByteArray("top/sub")
      << "The folder “top” cannot be moved into itself.";
  QTest::newRow("file onto itself") << int(FileOpKind::Copy) << QByteArray("top/a.txt")
                                    << QByteArray("top") << "“a.txt” cannot be copied onto itself.";
  QTest::newRow("move where it is") << int(FileOpKind::Move) << QByteArray("top/a.txt")
                                    << QByteArray("top") << "“a.txt” is already in this folder.";
}

void TestCopyMove::refused() {
  QFETCH(int, kind);
  QFETCH(QByteArray, source);
  QFETCH(QByteArray, dest);
  QFETCH(QString, message);
  QTemporaryDir dir;
  MakeTree(QFile::encodeName(dir.path()), kTree);
  const auto before = Snapshot(QFile::encodeName(dir.path()));
  TTestAnswerer answerer;
  const auto result =
      RunOp(MakeRequest(FileOpKind(kind), {P(dir, source.constData())}, P(dir, dest.constData())),
            answerer);
  QCOMPARE(result.refused, message);
  // A refusal has to come before anything is touched, so the whole tree must look as it did
  // before, with no half-made folder and no temporary.
  QCOMPARE(Snapshot(QFile::encodeName(dir.path())), before);
}

void TestCopyMove::cancelHalfWayLeavesNoPartialFile() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "small.txt"), "small");
  WriteFile(P(src, "big.bin"), QByteArray(8 << 20, 'x'));
  auto fs = std::make_shared<TFaultyFs>();
  JobControl control;
  // The hook runs inside the copy, so the cancel arrives in the middle of a file. The 5 bytes of
  // "small.txt" stay far below the 3 MiB mark and that file finishes; the 8 MiB file passes the
  // mark with data still to come.
  fs->onData = [&](qint64 bytes) {
    if (bytes >= (3 << 20)) control.Cancel();
  };
  TTestAnswerer answerer;
  const auto result = RunOp(MakeRequest(FileOpKind::Copy, {P(src, "small.txt"), P(src, "big.bin")},
                                        QFile::encodeName(dst.path())),
                            answerer, fs, &control);
  QVERIFY(result.cancelled);
  // The file done before the cancel stays; the half one leaves no trace.
  QCOMPARE(Names(QFile::encodeName(dst.path())), QByteArrayList{"small.txt"});
  // A cancelled operation still reports what it completed, so the caller can tell which items are
  // now at the destination.
  QCOMPARE(result.created, QByteArrayList{P(dst, "small.txt")});
}

// Starts this same test program again as a child, which HeldCopyChild turns into a single copy
// that stops in mid-file. A real process is needed because the point is what stays on the disk
// when no clean-up code gets to run.
void TestCopyMove::killedProcessLeavesOnlyHiddenTemporaries() {
  QTemporaryDir src, dst, state;
  WriteFile(P(src, "big.bin"), QByteArray(16 << 20, 'k'));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // RunHeldCopy splits this value at the newline into source file and destination folder. The
  // variable's presence is also what tells the child not to run the tests.
  env.insert("FILEOPS_CHILD_COPY", src.path() + "/big.bin\n" + dst.path());
  env.insert("XDG_STATE_HOME", state.path());  // where the child notes its temporaries
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForStarted());
  // The child holds itself mid-file once some data is written.
  QTRY_VERIFY_WITH_TIMEOUT(
      !Temporaries(QFile::encodeName(dst.path())).isEmpty() &&
          QFileInfo(dst.path() + '/' +
                    QFile::decodeName(Temporaries(QFile::encodeName(dst.path())).first()))
                  .size() > 0,
      10000);
  // On Unix this sends SIGKILL, which cannot be caught, so the child runs no destructor or handler
  // that could remove its temporary.
  child.kill();
  QVERIFY(child.waitForFinished());
  QVERIFY(RealNames(QFile::encodeName(dst.path())).isEmpty());
  const QByteArrayList temps = Temporaries(QFile::encodeName(dst.path()));
  // One file was being copied, so one temporary is left. Its leading dot keeps it out of ordinary
  // folder listings.
  QCOMPARE(temps.size(), 1);
  QVERIFY(temps.first().startsWith('.'));

  // The next start leaves it no longer than its background clean-up takes.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The clean-up works in the background and delivers its report later, so the test waits for
  // report to be filled rather than reading it straight after the call.
  QObject receiver;
  std::optional<temporaries::CleanupReport> report;
  // The path lies under the XDG_STATE_HOME given to the child, so the clean-up sees the notes of
  // that child and not those of the user running the tests.
  temporaries::StartCleanup(QFile::encodeName(state.path()) + "/hexapane/temporaries", now,
                            &receiver, [&](temporaries::CleanupReport r) { report = r; });
  QTRY_VERIFY(report.has_value());
  QByteArray real;
  // The report gives resolved paths. Where the temporary folder is reached through a symbolic
  // link, comparing with dst.path() directly would fail.
  QCOMPARE(RealFileSystem()->RealPath(QFile::encodeName(dst.path()), &real), 0);
  QCOMPARE(report->removed, QList<QByteArray>{real + '/' + temps.first()});
  QVERIFY(Temporaries(QFile::encodeName(dst.path())).isEmpty());
  QCOMPARE(report->journalsRemoved, 1);
}

// An empty message means that the error list is not compared. A full disk is reported as a failure
// to copy, a refused creation as a failure to write.
void TestCopyMove::faultMidCopyLosesNothing_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("message");
  QTest::newRow("full disk, skip")
      << "nospace" << int(FileOpAnswer::Skip)
      << "Could not copy “big.bin”: There is not enough space on the disk.";
  QTest::newRow("full disk, cancel") << "nospace" << int(FileOpAnswer::Cancel) << QString();
  QTest::newRow("permission, skip")
      << "permission" << int(FileOpAnswer::Skip) << "Could not write “big.bin”: Permission denied.";
  QTest::newRow("full disk, retry") << "nospace" << int(FileOpAnswer::Retry) << QString();
}

void TestCopyMove::faultMidCopyLosesNothing() {
  QFETCH(QString, fault);
  QFETCH(int, answer);
  QFETCH(QString, message);
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), {"d in", "f in/first.txt 0644 first"});
  WriteFile(P(src, "in/big.bin"), QByteArray(4 << 20, 'b'));
  const auto before = Snapshot(QFile::encodeName(src.path()));
  auto fs = std::make_shared<TFaultyFs>();
  fs->faultName = "big.bin";
  // The limit is 2 MiB for a 4 MiB file, so the fault strikes when half of the data has been
  // written and there is a partial file to clear away. The permission fault strikes earlier, when
  // the file is to be created.
  if (fault == "nospace") fs->failAfterBytes = 2 << 20;
  if (fault == "permission") fs->denyCreate = true;
  // Retry: the user made room, the second try goes through.
  TTestAnswerer answerer({{FileOpAnswer(answer), false}, {FileOpAnswer::Cancel, false}});
  fs->onData = nullptr;
  FileOpResult result;
  // Retry can succeed only if the fault is gone by the second try, so this branch supplies its own
  // ask function instead of going through RunOp.
  if (FileOpAnswer(answer) == FileOpAnswer::Retry) {
    TTestAnswerer retry({{FileOpAnswer::Retry, false}});
    FileOpEnv env;
    env.fs = fs;
    env.ask = [&](const FileOpQuestion& q) {
      // Lifts the limit before the answer is returned. Were it still set, the second try would
      // fail at the same 2 MiB and ask again, and the count of one question below would not hold.
      fs->failAfterBytes = -1;
      return retry(q);
    };
    result = RunFileOperation(
        MakeRequest(FileOpKind::Copy, {P(src, "in")}, QFile::encodeName(dst.path())), env);
    QCOMPARE(retry.Asked().size(), 1);
    QVERIFY(result.Ok());
    QCOMPARE(ReadFile(P(dst, "in/big.bin")), QByteArray(4 << 20, 'b'));
  } else {
    result = RunOp(MakeRequest(FileOpKind::Copy, {P(src, "in")}, QFile::encodeName(dst.path())),
                   answerer, fs);
    QCOMPARE(answerer.Asked().size(), 1);
    QCOMPARE(answerer.Asked()[0].kind, FileOpQuestion::Error);
    // Skip drops the one file and lets the operation finish; Cancel ends it. Either way
    // "first.txt" stays at the destination.
    QCOMPARE(result.cancelled, FileOpAnswer(answer) == FileOpAnswer::Cancel);
    if (!message.isEmpty()) QCOMPARE(result.errors, QStringList{message});
    // No partial file, under a real name or a temporary one.
    QCOMPARE(Names(P(dst, "in")), QByteArrayList{"first.txt"});
  }
  // This holds for every row: a copy must leave its source as it was, whether it fails, is
  // cancelled or is retried.
  QCOMPARE(Snapshot(QFile::encodeName(src.path())), before);
}

void TestCopyMove::replaceKeepsOriginalUntilWhole() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "doc.odt"), QByteArray(3 << 20, 'n'));
  WriteFile(P(dst, "doc.odt"), "the only copy of last year's work");
  auto fs = std::make_shared<TFaultyFs>();
  // The new file is 3 MiB and the disk fills after 1 MiB, so the failure comes after the user has
  // agreed to replace. At that moment an engine writing straight into the target would already
  // have destroyed the old content.
  fs->failAfterBytes = 1 << 20;
  TTestAnswerer answerer({{FileOpAnswer::Replace, false}, {FileOpAnswer::Skip, false}});
  const auto result =
      RunOp(MakeRequest(FileOpKind::Copy, {P(src, "doc.odt")}, QFile::encodeName(dst.path())),
            answerer, fs);
  QCOMPARE(answerer.Asked().size(), 2);  // the conflict, then the full disk
  // Agreeing to replace does not give up the old file; it may go only when the new one is
  // complete.
  QCOMPARE(ReadFile(P(dst, "doc.odt")), "the only copy of last year's work");
  QCOMPARE(Names(QFile::encodeName(dst.path())), QByteArrayList{"doc.odt"});
}

void TestCopyMove::crossDeviceMove_data() {
  QTest::addColumn<bool>("diskFull");
  QTest::newRow("copy succeeds") << false;
  QTest::newRow("copy fails") << true;
}

void TestCopyMove::crossDeviceMove() {
  QFETCH(bool, diskFull);
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), kTree);
  WriteFile(P(src, "top/sub/large.bin"), QByteArray(3 << 20, 'L'));
  const auto before = Snapshot(QFile::encodeName(src.path()));
  auto fs = std::make_shared<TFaultyFs>();
  // Makes the two temporary folders count as different disks, wherever they really are, so the
  // move has to copy the data and then remove the source.
  fs->otherDevice = true;
  fs->faultName = "large.bin";
  // Without this the fault name has nothing to trigger. With it, "large.bin" fails after 1 of its
  // 3 MiB, while the small files around it can still be moved.
  if (diskFull) fs->failAfterBytes = 1 << 20;
  TTestAnswerer answerer({{FileOpAnswer::Skip, true}});
  const auto result = RunOp(
      MakeRequest(FileOpKind::Move, {P(src, "top")}, QFile::encodeName(dst.path())), answerer, fs);
  if (!diskFull) {
    QVERIFY2(result.Ok(), qPrintable(result.errors.join('\n')));
    QCOMPARE(Snapshot(QFile::encodeName(dst.path())), before);
    QVERIFY(Names(QFile::encodeName(src.path())).isEmpty());
  } else {
    QVERIFY(!result.errors.isEmpty());
    // The file that did not fit stays at the source, and so does its folder.
    QCOMPARE(ReadFile(P(src, "top/sub/large.bin")), QByteArray(3 << 20, 'L'));
    QVERIFY(!Exists(P(dst, "top/sub/large.bin")));
    QVERIFY(Temporaries(P(dst, "top/sub")).isEmpty());
    // Every item exists whole on one side or the other.
    const auto after = Snapshot(QFile::encodeName(dst.path()));
    const auto left = Snapshot(QFile::encodeName(src.path()));
    // Folders are passed over because the one that keeps "large.bin" exists on both sides. For the
    // rest, value() gives an empty entry when a key is missing, so an item absent from one side
    // passes only if the other side has it unchanged.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      if (it.value().startsWith('d')) continue;
      QVERIFY2(after.value(it.key()) == it.value() || left.value(it.key()) == it.value(),
               it.key().constData());
    }
  }
}

void TestCopyMove::moveWithinDiskIsRenames() {
  QTemporaryDir src, dst;
  QByteArrayList sources;
  for (int i = 0; i < 300; ++i) {
    const QByteArray name = "f" + QByteArray::number(i);
    WriteFile(P(src, name.constData()), name);
    sources.append(P(src, name.constData()));
  }
  auto fs = std::make_shared<TFaultyFs>();
  TTestAnswerer answerer;
  const auto result =
      RunOp(MakeRequest(FileOpKind::Move, sources, QFile::encodeName(dst.path())), answerer, fs);
  QVERIFY(result.Ok());
  // Exactly one rename for each file and no file created: within a disk no data is copied, and no
  // temporary name is used on the way.
  QCOMPARE(fs->renames.load(), 300);
  QCOMPARE(fs->creates.load(), 0);
  QCOMPARE(Names(QFile::encodeName(dst.path())).size(), 300);
}

void TestCopyMove::nonUtf8NameCopiedAndMoved() {
  QTemporaryDir src, dst, moved;
  // 0xE9 would begin a three-byte sequence in UTF-8, but a space follows it, and 0xFF and 0xFE
  // never occur there. Each escape is followed by a character that is not a hex digit; a letter
  // from a to f would be read as part of the escape.
  const QByteArray name("caf\xe9 \xff\xfe.txt");  // Latin-1 bytes, not UTF-8
  QVERIFY(!IsValidUtf8(name));
  const QByteArray dirName("d\xe9j\xe0");
  // Made with the system call on raw bytes, since a detour through QString could change the name.
  QVERIFY(::mkdir(P(src, dirName.constData()).constData(), 0755) == 0);
  WriteFile(P(src, dirName.constData()) + '/' + name, "bytes");
  TTestAnswerer answerer;
  auto r = RunOp(
      MakeRequest(FileOpKind::Copy, {P(src, dirName.constData())}, QFile::encodeName(dst.path())),
      answerer);
  QVERIFY(r.Ok());
  QCOMPARE(ReadFile(P(dst, dirName.constData()) + '/' + name), "bytes");
  // Moves the file alone out of the copied folder, so the folder has to remain, empty.
  r = RunOp(MakeRequest(FileOpKind::Move, {P(dst, dirName.constData()) + '/' + name},
                        QFile::encodeName(moved.path())),
            answerer);
  QVERIFY(r.Ok());
  QCOMPARE(Names(QFile::encodeName(moved.path())), QByteArrayList{name});
  QVERIFY(Names(P(dst, dirName.constData())).isEmpty());
  // QTemporaryDir clears up through QString names, which may not lead back to these bytes, so the
  // trees are removed by their raw names first.
  for (const QTemporaryDir* d : {&src, &dst, &moved}) RemoveRaw(QFile::encodeName(d->path()));
}

void TestCopyMove::linkCreatesLinks() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "target.txt"), "t");
  WriteFile(P(dst, "target.txt"), "taken");
  // The name is taken at the destination, so making a link raises the same conflict as a copy, and
  // Keep Both gives the link the numbered name.
  TTestAnswerer answerer({{FileOpAnswer::KeepBoth, false}});
  const auto result =
      RunOp(MakeRequest(FileOpKind::Link, {P(src, "target.txt")}, QFile::encodeName(dst.path())),
            answerer);
  QVERIFY(result.Ok());
  QByteArray target;
  QCOMPARE(RealFileSystem()->Readlink(P(dst, "target (2).txt"), &target), 0);
  // The link holds the full path of the source, not one relative to the folder it lies in.
  QCOMPARE(target, P(src, "target.txt"));
  QCOMPARE(ReadFile(P(dst, "target.txt")), "taken");
}

void TestCopyMove::progressIsThrottled() {
  QTemporaryDir src, dst;
  MakeTree(QFile::encodeName(src.path()), {"d many"});
  for (int i = 0; i < 2000; ++i)
    WriteFile(P(src, "many/") + QByteArray::number(i), QByteArray::number(i));
  FileOpEnv env;
  QElapsedTimer clock;
  int posts = 0;
  FileOpProgress last;
  env.progress = [&](const FileOpProgress& p) {
    ++posts;
    // Copied, because the reference is only good for the duration of the call; the final state is
    // checked after the run.
    last = p;
  };
  clock.start();
  const auto result = RunFileOperation(
      MakeRequest(FileOpKind::Copy, {P(src, "many")}, QFile::encodeName(dst.path())), env);
  QVERIFY(result.Ok());
  // One post per tenth of a second at most, and the last one.
  QVERIFY2(posts <= clock.elapsed() / 100 + 2, qPrintable(QString::number(posts)));
  // Throttling must not swallow the end: the last post shows everything done. The folder "many" is
  // not counted as a file.
  QCOMPARE(last.filesDone, 2000);
  QCOMPARE(last.filesTotal, 2000);
  QCOMPARE(last.bytesDone, last.bytesTotal);
}

void TestCopyMove::queuedOperationAsksThroughSignal() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "new");
  WriteFile(P(dst, "a.txt"), "old");
  FileOperations ops;
  QList<FileOpQuestion> asked;
  // With this as the context object the handler runs on the test's thread, while finished.wait
  // below turns the event loop. The operation goes on once Answer is called.
  connect(&ops, &FileOperations::questionAsked, this, [&](quint64, const FileOpQuestion& q) {
    asked.append(q);
    q.Answer(FileOpAnswer::KeepBoth);
  });
  // Set up before the copy is queued, so its signal cannot be missed. The arguments are the
  // operation's id, then its result.
  QSignalSpy finished(&ops, &FileOperations::finished);
  const auto id = ops.Copy({P(src, "a.txt")}, QFile::encodeName(dst.path()));
  QVERIFY(finished.wait(10000));
  QCOMPARE(finished[0][0].toULongLong(), id);
  QCOMPARE(asked.size(), 1);
  QCOMPARE(Names(QFile::encodeName(dst.path())), (QByteArrayList{"a (2).txt", "a.txt"}));
  QCOMPARE(ops.Pending(), 0);
  QVERIFY(ops.UndoHistory().CanUndo());
}

void TestCopyMove::cancelReleasesAWaitingQuestion() {
  QTemporaryDir src, dst;
  WriteFile(P(src, "a.txt"), "new");
  WriteFile(P(dst, "a.txt"), "old");
  FileOperations ops;
  // A spy only records, so nobody answers the question and the operation stays blocked on it until
  // the cancel.
  QSignalSpy asked(&ops, &FileOperations::questionAsked);
  QSignalSpy finished(&ops, &FileOperations::finished);
  const auto id = ops.Copy({P(src, "a.txt")}, QFile::encodeName(dst.path()));
  // A second job waits its turn behind the first.
  const auto queued = ops.Copy({P(src, "a.txt")}, P(dst, "nowhere"));
  QVERIFY(asked.wait(10000));
  ops.Cancel(id);
  // This job has not started, yet it too must report finished as cancelled, or someone waiting for
  // its id would wait for ever. Its destination does not exist, which does not matter as it never
  // gets to run.
  ops.Cancel(queued);
  QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
  for (const auto& args : finished) QVERIFY(args[1].value<FileOpResult>().cancelled);
  QCOMPARE(ReadFile(P(dst, "a.txt")), "old");
  QCOMPARE(ops.Pending(), 0);
}

namespace {

// Small files go several at once here. One name is taken by someone else
// just before its copy is named; one file cannot be written.
class TakenFs : public FileSystem {
 public:
  // Both are full paths, set before the operation starts and only read during it. The first is
  // compared with destination names, the second with files opened for reading, so it has to name a
  // source.
  QByteArray taken, unwritable;
  // Atomic because several copies may be naming their files at the same time.
  std::atomic<int> links{0};
  int LinkAnonymous(int fd, const QByteArray& path) override {
    ++links;
    // Creates the rival file just before the real call, so that call finds the name in use, after
    // any earlier check by the engine had found it free. The second try, under another name, does
    // not match and goes through.
    if (path == taken) WriteFile(path, "someone else's");
    return FileSystem::LinkAnonymous(fd, path);
  }
  int OpenRead(const QByteArray& path) override {
    // Failures are returned as negative errno values, the convention of this interface.
    if (path == unwritable) return -EIO;
    return FileSystem::OpenRead(path);
  }
};

}  // namespace

void TestCopyMove::smallFilesInParallelStillAsk_data() {
  QTest::addColumn<bool>("intoNewFolder");
  QTest::newRow("files into a folder that is there") << false;
  QTest::newRow("a folder of files") << true;
}

void TestCopyMove::smallFilesInParallelStillAsk() {
  QFETCH(bool, intoNewFolder);
  QTemporaryDir src, dst;
  const QByteArray in = QFile::encodeName(src.path()) + "/in";
  QVERIFY(::mkdir(in.constData(), 0755) == 0);
  QList<QByteArray> sources;
  for (int i = 0; i < 200; ++i) {
    WriteFile(in + "/f" + QByteArray::number(i), QByteArray::number(i));
    sources << in + "/f" + QByteArray::number(i);
  }
  // Copying the folder puts its files into a new "in" below the destination; copying the files
  // puts them straight into it. The paths expected below are built on this.
  const QByteArray out = QFile::encodeName(dst.path()) + (intoNewFolder ? "/in" : "");
  auto fs = std::make_shared<TakenFs>();
  fs->taken = out + "/f7";
  fs->unwritable = in + "/f9";
  // Keep both where the name was taken; skip what cannot be read. The two
  // questions may come in either order.
  QList<FileOpQuestion> asked;
  FileOpEnv env;
  env.fs = fs;
  env.homeTrash = TestHomeTrash();
  env.ask = [&](const FileOpQuestion& q) -> std::optional<FileOpReply> {
    asked.append(q);
    return FileOpReply{
        q.kind == FileOpQuestion::Conflict ? FileOpAnswer::KeepBoth : FileOpAnswer::Skip, false};
  };
  const auto result =
      RunFileOperation(MakeRequest(FileOpKind::Copy, intoNewFolder ? QByteArrayList{in} : sources,
                                   QFile::encodeName(dst.path())),
                       env);
  // Of the 200 files, "f9" never opens, which leaves 199 to be named. "f7" may take more than one
  // attempt, hence at least.
  QVERIFY(fs->links.load() >= 199);  // through files without a name
  QCOMPARE(asked.size(), 2);
  // Puts the two questions into a fixed order whichever came first. It relies on Conflict having a
  // lower enum value than Error.
  std::sort(asked.begin(), asked.end(),
            [](const FileOpQuestion& a, const FileOpQuestion& b) { return a.kind < b.kind; });
  QCOMPARE(asked[0].kind, FileOpQuestion::Conflict);
  QCOMPARE(asked[0].target, out + "/f7");
  QCOMPARE(asked[1].kind, FileOpQuestion::Error);
  QCOMPARE(asked[1].source, in + "/f9");
  QCOMPARE(result.errors.size(), 1);
  QCOMPARE(ReadFile(out + "/f7"), "someone else's");
  // With no extension in the name, the number goes at the end. The content "7" shows that the
  // engine's own file landed here and not over the rival one.
  QCOMPARE(ReadFile(out + "/f7 (2)"), "7");
  QVERIFY(!Exists(out + "/f9"));
  for (int i = 0; i < 200; ++i)
    if (i != 9)
      QCOMPARE(ReadFile(out + "/f" + QByteArray::number(i)),
               i == 7 ? QByteArray("someone else's") : QByteArray::number(i));
  // 200 files less the skipped "f9"; "f7" counts although it arrived under another name, and the
  // folder itself does not. The created list is compared only when the files are the named items,
  // since it does not list what lies inside a copied folder.
  QCOMPARE(result.itemsDone, qint64(199));
  if (!intoNewFolder) QCOMPARE(result.created.size(), 199);
  QVERIFY(Temporaries(out).isEmpty());
}

// The child of killedProcessLeavesOnlyHiddenTemporaries: copies, and holds
// still once the first data is written, until it is killed.
static int RunHeldCopy(const QByteArray& job) {
  // The first part is the source file, the second the destination folder, as the parent joined
  // them.
  const QList<QByteArray> parts = job.split('\n');
  auto fs = std::make_shared<TFaultyFs>();
  fs->anonymousFiles = false;  // a named temporary, which a kill leaves behind
  // Loops because pause() returns whenever a signal has been handled; a single call could let the
  // copy run on to its end.
  fs->onData = [](qint64) {
    for (;;) ::pause();  // until the parent kills this process
  };
  FileOpEnv env;
  env.fs = fs;
  RunFileOperation(MakeRequest(FileOpKind::Copy, {parts[0]}, parts[1]), env);
  return 0;
}

// Returns nothing in an ordinary run, so that the tests go ahead. Otherwise this process is the
// child, and the value is its exit code, reached only if it is not killed first.
static std::optional<int> HeldCopyChild() {
  if (!qEnvironmentVariableIsSet("FILEOPS_CHILD_COPY")) return std::nullopt;
  return RunHeldCopy(qgetenv("FILEOPS_CHILD_COPY"));
}

#include "TestMain.h"
// Ties HeldCopyChild into this program's start. Without it the child started by
// killedProcessLeavesOnlyHiddenTemporaries would not turn into the held copy that test waits for.
HEXAPANE_TEST_HELPER_PROCESS(HeldCopyChild)
HEXAPANE_TEST_MAIN(TestCopyMove)

#include "tst_copymove.moc"
