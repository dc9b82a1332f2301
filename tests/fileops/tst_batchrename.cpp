// Many renames as one operation: chains and cycles of names through hidden
// temporaries, refusals before anything happens, a failure half-way that
// leaves every item under its old or its new name, and the whole batch
// undone and redone in one step.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "FileOpsFixture.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/CopyEngine.h"
#include "platform/shell/fileops/FileOperations.h"

namespace {

using Pairs = QList<std::pair<QByteArray, QByteArray>>;

// "a>b c>d": a is renamed to b, c to d (raw bytes).
Pairs ParsePairs(const QByteArray& text) {
  Pairs pairs;
  for (const QByteArray& p : text.split(' ')) {
    // A doubled or trailing space gives an empty piece, which is not a pair. Names that hold a
    // space or '>' cannot be written in this form.
    if (p.isEmpty()) continue;
    const QList<QByteArray> two = p.split('>');
    // value() gives an empty name where the '>' is missing, so "a" and "a>" both become {"a", ""};
    // the row for an empty name needs that.
    pairs.append({two.value(0), two.value(1)});
  }
  return pairs;
}

// The two lists run in step: sources[i] is a full path, newNames[i] the bare new name. With dir
// "/t" the pair a>b gives "/t/a" and "b".
FileOpRequest BatchRequest(const QByteArray& dir, const Pairs& pairs) {
  FileOpRequest r;
  r.kind = FileOpKind::BatchRename;
  for (const auto& [from, to] : pairs) {
    r.sources.append(dir + '/' + from);
    r.newNames.append(to);
  }
  return r;
}

// Each file holds its first name, so that where it went shows.
void MakeFiles(const QByteArray& dir, const QList<QByteArray>& names) {
  for (const QByteArray& n : names) WriteFile(dir + '/' + n, n);
}

// name -> content of every item in `dir`.
QMap<QByteArray, QByteArray> Contents(const QByteArray& dir) {
  QMap<QByteArray, QByteArray> out;
  for (const QByteArray& n : Names(dir)) out.insert(n, ReadFile(dir + '/' + n));
  return out;
}

// The real disk, with one rename that fails ("from>to" by base names; "~"
// stands for any temporary name), and a record of the temporaries used.
class RenameFaults : public FileSystem {
 public:
  // While failFrom is empty no rename fails, and the class only records.
  QByteArray failFrom, failTo;
  // A positive errno value; Rename returns it negated.
  int error = EACCES;
  int Rename(const QByteArray& from, const QByteArray& to, bool noReplace) override {
    const QByteArray f = BaseName(from), t = BaseName(to);
    {
      std::lock_guard lock(mutex_);
      for (const QByteArray& n : {f, t})
        if (n.startsWith('.')) temporaries_.append(n);
    }
    // The fault does not wear off: each rename that matches both names fails, a repeated one
    // included, and the disk is not touched by it. With failFrom "~" and failTo "b", the step that
    // brings a temporary to b fails.
    if (!failFrom.isEmpty() && Matches(failFrom, f) && Matches(failTo, t)) return -error;
    return FileSystem::Rename(from, to, noReplace);
  }
  QList<QByteArray> Temporaries() const {
    // Returns a copy made under the lock, so a caller can loop over it without holding the mutex.
    std::lock_guard lock(mutex_);
    return temporaries_;
  }

 private:
  static bool Matches(const QByteArray& want, const QByteArray& name) {
    return want == "~" ? CopyEngine::IsTemporaryName(name) : want == name;
  }
  mutable std::mutex mutex_;
  QList<QByteArray> temporaries_;
};

QString Why(const FileOpResult& r) {
  return r.refused + r.errors.join(u'\n');
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot named after it, and each row gets a fresh
// temporary folder. The first three tests run the engine on this thread through RunOp; the two
// about undo go through FileOperations, which keeps the history.
class TestBatchRename : public QObject {
  Q_OBJECT
 private slots:
  void renamesThroughChainsAndCycles_data();
  void renamesThroughChainsAndCycles();
  void refusedBeforeAnythingHappens_data();
  void refusedBeforeAnythingHappens();
  void failureLeavesOldOrNewNames_data();
  void failureLeavesOldOrNewNames();
  void undoAndRedoTheWholeBatch_data();
  void undoAndRedoTheWholeBatch();
  void undoRefusedWhenAnItemChanged_data();
  void undoRefusedWhenAnItemChanged();
};

void TestBatchRename::renamesThroughChainsAndCycles_data() {
  QTest::addColumn<QByteArrayList>("files");
  QTest::addColumn<QByteArray>("renames");
  QTest::addColumn<bool>("waits");  // an item goes through a temporary name
  QTest::newRow("plain") << QByteArrayList{"a", "b"} << QByteArray("a>x b>y") << false;
  QTest::newRow("swap") << QByteArrayList{"a", "b"} << QByteArray("a>b b>a") << true;
  QTest::newRow("three round") << QByteArrayList{"a", "b", "c"} << QByteArray("a>b b>c c>a")
                               << true;
  // Nothing holds c, so b can go to c first and a to b after it, with no temporary. Taken in the
  // listed order, a would find b still in place.
  QTest::newRow("chain") << QByteArrayList{"a", "b"} << QByteArray("a>b b>c") << false;
  // The same chain in the other order: the result must not depend on how the pairs are listed.
  QTest::newRow("chain listed last first")
      << QByteArrayList{"a", "b"} << QByteArray("b>c a>b") << false;
  QTest::newRow("long chain") << QByteArrayList{"a", "b", "c", "d"} << QByteArray("a>b b>c c>d d>e")
                              << false;
  // Only the swap needs a temporary here. The file "keep" is in no pair and must come through
  // untouched.
  QTest::newRow("chain and swap") << QByteArrayList{"a", "b", "p", "q", "keep"}
                                  << QByteArray("a>b b>c p>q q>p") << true;
  QTest::newRow("unchanged name is left")
      << QByteArrayList{"a", "b"} << QByteArray("a>a b>c") << false;
  // A lone \xe9 is not valid UTF-8, so a trip through QString could lose the name; it has to stay
  // raw bytes all the way.
  QTest::newRow("not UTF-8") << QByteArrayList{"caf\xe9", "x"} << QByteArray("caf\xe9>x x>caf\xe9")
                             << true;
}

void TestBatchRename::renamesThroughChainsAndCycles() {
  QFETCH(QByteArrayList, files);
  QFETCH(QByteArray, renames);
  QFETCH(bool, waits);
  QTemporaryDir tmp;
  const QByteArray dir = QFile::encodeName(tmp.path());
  MakeFiles(dir, files);
  // What each name should hold afterwards.
  QMap<QByteArray, QByteArray> expected = Contents(dir);
  const Pairs bytes = ParsePairs(renames);
  // Two passes, because a name can be both old and new. For a>b b>a the map is emptied first and
  // then filled with b holding "a" and a holding "b"; in a single pass, removing b would drop the
  // entry just made for it.
  for (const auto& [from, to] : bytes) expected.remove(from);
  for (const auto& [from, to] : bytes) expected.insert(to, from);

  auto fs = std::make_shared<RenameFaults>();
  TTestAnswerer answerer;
  const FileOpResult result = RunOp(BatchRequest(dir, bytes), answerer, fs);
  QVERIFY2(result.Ok(), qPrintable(Why(result)));
  QCOMPARE(Contents(dir), expected);
  // Checks both ways: a cycle must use a temporary, and a plain rename or a chain must not.
  QCOMPARE(!fs->Temporaries().isEmpty(), waits);
  for (const QByteArray& t : fs->Temporaries()) QVERIFY2(CopyEngine::IsTemporaryName(t), t);
  // Pairs that keep their name are not reported as moved: "a>a b>c" gives 1, not 2.
  qsizetype changed = 0;
  for (const auto& [from, to] : bytes) changed += from != to;
  QCOMPARE(result.moved.size(), changed);
  QVERIFY(answerer.Asked().isEmpty());
  // QTemporaryDir cannot remove names that are not UTF-8.
  for (const QByteArray& n : Names(dir)) RemoveRaw(dir + '/' + n);
}

void TestBatchRename::refusedBeforeAnythingHappens_data() {
  QTest::addColumn<QByteArray>("renames");
  QTest::addColumn<QString>("why");
  // Here b is not part of the batch and keeps its name. In the chain rows the same target is
  // allowed because b moves away.
  QTest::newRow("name of an item that stays") << QByteArray("a>b") << "already exists";
  QTest::newRow("two items, one name") << QByteArray("a>x c>x") << "two items would be named";
  QTest::newRow("slash") << QByteArray("a>x/y") << "cannot contain";
  QTest::newRow("empty") << QByteArray("a>") << "cannot be empty";
  // a>x could be done by itself, yet one bad pair refuses the whole batch, so a must keep its
  // name.
  QTest::newRow("gone") << QByteArray("a>x gone>y") << "no longer exists";
}

void TestBatchRename::refusedBeforeAnythingHappens() {
  QFETCH(QByteArray, renames);
  QFETCH(QString, why);
  QTemporaryDir tmp;
  const QByteArray dir = QFile::encodeName(tmp.path());
  MakeFiles(dir, {"a", "b", "c"});
  const auto before = Snapshot(dir);
  TTestAnswerer answerer;
  const FileOpResult result = RunOp(BatchRequest(dir, ParsePairs(renames)), answerer);
  QVERIFY2(result.refused.contains(why), qPrintable(result.refused));
  QVERIFY(result.moved.isEmpty());
  // The snapshot covers modes and times as well as names and contents, so a file rewritten in
  // place would show too.
  QCOMPARE(Snapshot(dir), before);
}

void TestBatchRename::failureLeavesOldOrNewNames_data() {
  QTest::addColumn<QByteArray>("renames");
  QTest::addColumn<QString>("fault");  // the rename that fails
  QTest::addColumn<int>("error");
  QTest::addColumn<QByteArrayList>("renamed");  // the items under their new names afterwards
  // EACCES is said at once; EIO asks, and is skipped.
  QTest::newRow("chain, its end fails")
      << QByteArray("a>b b>c") << "b>c" << EACCES << QByteArrayList{};
  // b has already gone to c when a>b fails, and it is not taken back: c holds "b", a keeps its
  // name and the name b is left free.
  QTest::newRow("chain, its start fails")
      << QByteArray("a>b b>c") << "a>b" << EACCES << QByteArrayList{"b"};
  QTest::newRow("swap, stepping aside fails")
      << QByteArray("a>b b>a") << "a>~" << EACCES << QByteArrayList{};
  // By now a sits under a temporary name, so it has to be brought back to a, or it would be left
  // hidden.
  QTest::newRow("swap, the other fails")
      << QByteArray("a>b b>a") << "b>a" << EIO << QByteArrayList{};
  // Both items have moved when this fails: b is at a, and a is under its temporary name. The fault
  // matches only a temporary going to b, so the way back, a>b and then the temporary to a, stays
  // open.
  QTest::newRow("swap, the last step fails")
      << QByteArray("a>b b>a") << "~>b" << EIO << QByteArrayList{};
  // A cycle is all or nothing: whatever part of it was renamed before the failure must be put
  // back.
  QTest::newRow("three round, the middle fails")
      << QByteArray("a>b b>c c>a") << "b>c" << EACCES << QByteArrayList{};
  // The failed swap goes back to its old names, while the two renames that have nothing to do with
  // it are still done.
  QTest::newRow("others go on") << QByteArray("a>b b>a c>x d>y") << "b>a" << EIO
                                << QByteArrayList{"c", "d"};
}

void TestBatchRename::failureLeavesOldOrNewNames() {
  QFETCH(QByteArray, renames);
  QFETCH(QString, fault);
  QFETCH(int, error);
  QFETCH(QByteArrayList, renamed);
  QTemporaryDir tmp;
  const QByteArray dir = QFile::encodeName(tmp.path());
  const Pairs pairs = ParsePairs(renames);
  QByteArrayList files;
  for (const auto& [from, to] : pairs) files.append(from);
  MakeFiles(dir, files);

  auto fs = std::make_shared<RenameFaults>();
  // "~>b" splits into failFrom "~" and failTo "b".
  fs->failFrom = fault.section(u'>', 0, 0).toUtf8();
  fs->failTo = fault.section(u'>', 1, 1).toUtf8();
  fs->error = error;
  TTestAnswerer answerer({{FileOpAnswer::Skip, false}});
  const FileOpResult result = RunOp(BatchRequest(dir, pairs), answerer, fs);
  QVERIFY(!result.errors.isEmpty());
  QVERIFY(result.refused.isEmpty());

  // Every item is under its old or its new name, as the result says.
  QMap<QByteArray, QByteArray> expected;
  // With renamed = {b}, the pairs a>b b>c give a holding "a" and c holding "b".
  for (const auto& [from, to] : pairs) expected.insert(renamed.contains(from) ? to : from, from);
  QCOMPARE(Contents(dir), expected);
  QByteArrayList moved;
  for (const auto& [from, to] : result.moved) moved.append(BaseName(from));
  // The engine may rename in another order than the pairs are listed, so the names are sorted
  // before comparing. The lists in the rows must therefore be written sorted.
  std::sort(moved.begin(), moved.end());
  QCOMPARE(moved, renamed);
}

void TestBatchRename::undoAndRedoTheWholeBatch_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("swap");  // the first two trade names as well
  QTest::newRow("fifty pictures") << 50 << false;
  QTest::newRow("with a swap") << 3 << true;
}

void TestBatchRename::undoAndRedoTheWholeBatch() {
  QFETCH(int, count);
  QFETCH(bool, swap);
  QTemporaryDir tmp, trash;
  const QByteArray dir = QFile::encodeName(tmp.path());
  QList<std::pair<QByteArray, QByteArray>> renames;
  QByteArrayList olds;
  for (int i = 1; i <= count; ++i) {
    // For i = 1 this pairs IMG_1001.jpg with "Holiday 001.jpg".
    const QByteArray old = "IMG_" + QByteArray::number(1000 + i) + ".jpg";
    olds.append(old);
    renames.append(
        {dir + '/' + old, "Holiday " + QByteArray::number(i).rightJustified(3, '0') + ".jpg"});
  }
  // Needs a count of at least 2. With 3, IMG_1001.jpg and IMG_1002.jpg trade names and the third
  // still becomes "Holiday 003.jpg", so a cycle and a plain rename share one undo step.
  if (swap) {
    renames[0].second = BaseName(renames[1].first);
    renames[1].second = BaseName(renames[0].first);
  }
  MakeFiles(dir, olds);
  const auto before = Contents(dir);

  FileOperations ops;
  ops.SetHomeTrash(QFile::encodeName(trash.path()));
  const FileOpResult done = Await(ops, ops.BatchRename(renames));
  QVERIFY2(done.Ok(), qPrintable(Why(done)));
  const auto after = Contents(dir);
  // An equal count shows that no file was overwritten by another on the way.
  QCOMPARE(after.size(), before.size());
  QVERIFY(after != before);
  const QString label = QStringLiteral("Rename of %1 items").arg(count);
  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo ") + label);
  // However many files it holds, the batch is a single entry in the history.
  QCOMPARE(ops.UndoHistory().Size(), 1);

  const FileOperations::HistoryStep undo = ops.Undo();
  QCOMPARE(undo.text, QStringLiteral("Undo ") + label);
  // Undo is itself a queued operation: Undo() returns its id and text at once, and the files are
  // back only when its result arrives.
  const FileOpResult undone = Await(ops, undo.id);
  QVERIFY2(undone.Ok(), qPrintable(Why(undone)));
  QCOMPARE(Contents(dir), before);
  QCOMPARE(ops.UndoHistory().RedoText(), QStringLiteral("Redo ") + label);
  // The batch was the only step, so once undone it can only be redone.
  QVERIFY(!ops.UndoHistory().CanUndo());

  const FileOperations::HistoryStep redo = ops.Redo();
  const FileOpResult redone = Await(ops, redo.id);
  QVERIFY2(redone.Ok(), qPrintable(Why(redone)));
  QCOMPARE(Contents(dir), after);
  QCOMPARE(ops.UndoHistory().UndoText(), QStringLiteral("Undo ") + label);
}

void TestBatchRename::undoRefusedWhenAnItemChanged_data() {
  QTest::addColumn<QByteArray>("write");  // the file written after the rename
  QTest::addColumn<QString>("why");
  // y is the new name of b. Undo would move it back with content the batch never saw.
  QTest::newRow("a renamed item edited")
      << QByteArray("y") << "Nothing was undone: “y” has changed";
  // Renaming a to x left the name a free, and the file written there now blocks the way back for
  // x.
  QTest::newRow("an old name taken meanwhile")
      << QByteArray("a") << "Nothing was undone: an item named “a” already exists";
}

void TestBatchRename::undoRefusedWhenAnItemChanged() {
  QFETCH(QByteArray, write);
  QFETCH(QString, why);
  QTemporaryDir tmp;
  const QByteArray dir = QFile::encodeName(tmp.path());
  MakeFiles(dir, {"a", "b", "c"});
  FileOperations ops;
  QVERIFY(Await(ops, ops.BatchRename({{dir + "/a", "x"}, {dir + "/b", "y"}})).Ok());
  WriteFile(dir + '/' + write, "written since");
  // Taken after the write, so the comparison at the end shows that the refused undo changed
  // nothing, not even the item that could have been renamed back.
  const auto before = Contents(dir);
  const FileOpResult undone = Await(ops, ops.Undo().id);
  QVERIFY2(undone.refused.contains(why), qPrintable(undone.refused));
  QCOMPARE(Contents(dir), before);
}

#include "TestMain.h"
// The moc output included below is needed because the Q_OBJECT class is declared in a .cpp file.
HEXAPANE_TEST_MAIN(TestBatchRename)
#include "tst_batchrename.moc"
