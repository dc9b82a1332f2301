// The search of a folder's tree: by name (a part, a wildcard pattern, a
// regular expression), size, date and contents, through links (a loop
// ends), past folders it cannot read (counted), not into other mounts
// unless asked, and stopped when cancelled; and the pane's search that
// streams its hits.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <mutex>

#include "TestTree.h"
#include "platform/shell/core/NaturalCompare.h"
#include "platform/shell/model/FolderSearch.h"
#include "platform/shell/model/SearchResults.h"
#include "platform/shell/model/TreeSearch.h"

namespace {

// Builds small folder trees on disk, searches them and compares the paths found and the counts
// kept. Build makes a tree from short text lines, ByName or a SearchCriteria filled in by hand
// says what to look for, and Search runs SearchTree on several threads and collects its hits into
// a sorted Found. The last two tests go through FolderSearch and SearchResults instead, whose hits
// arrive while the event loop runs. Three tests share kTree, so an item added to it changes the
// counts they expect.
constexpr qint64 kDay = 86400;
// A fixed day for dates: 2024-03-01 00:00 UTC.
constexpr qint64 kMarch = 1709251200;

// Lines: "d x" folder, "f x SIZE [DAYS]" file (sparse; modified DAYS after
// kMarch), "t x TEXT" file holding TEXT, "l x TARGET" symbolic link,
// "m x" a tmpfs mounted there holding "inside.txt". False when a mount
// failed.
bool Build(const TestTree& tree, const QStringList& lines, QByteArrayList* mounts) {
  // The lines are carried out in order. A "t" line needs its folder to exist already, since
  // opening a QFile for writing creates no folders.
  for (const QString& line : lines) {
    // Split at every space, so a name or a link target cannot hold one. Only the text of a "t"
    // line may, as it is joined again from the third part on.
    const QList<QByteArray> p = line.toUtf8().split(' ');
    if (p[0] == "d") tree.Dir(p[1]);
    if (p[0] == "f")
      tree.File(p[1], p[2].toLongLong(), kMarch + (p.size() > 3 ? p[3].toLongLong() : 0) * kDay);
    if (p[0] == "t") {
      QFile f(QFile::decodeName(tree.PathOf(p[1])));
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write(p.mid(2).join(' '));
    }
    // The line names the link first and its target second; Link takes them the other way round.
    if (p[0] == "l") tree.Link(p[2], p[1]);
    if (p[0] == "m") {
      tree.Dir(p[1]);
      const QByteArray at = tree.PathOf(p[1]);
      // Mounting needs privileges that an ordinary user lacks, so the caller must be ready for
      // false.
      if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=1m") != 0) return false;
      // Noted only once the mount has succeeded, so the caller unmounts just what is there. The
      // list may be null for trees without an "m" line.
      mounts->append(at);
      // Written after the mount, so that it lies in the tmpfs and not in the folder covered by it.
      tree.File(p[1] + "/inside.txt", 10);
    }
  }
  return true;
}

struct Found {
  QList<QByteArray> paths;  // below the root, sorted
  SearchStats stats;
};

// Returns when the search is over. The flag for cancelling is constant here, so the search runs to
// its end; cancelStops calls SearchTree itself.
Found Search(const TestTree& tree, const SearchCriteria& c, const SearchAccess& access = {},
             int threads = 3) {
  std::mutex m;
  Found f;
  const std::atomic<bool> cancel{false};
  f.stats = SearchTree(
      tree.Path(), c, threads, cancel,
      [&](std::vector<SearchHit>&& hits) {
        // Hits may be handed over by several threads at once, and they all append to one list.
        std::lock_guard lock(m);
        // Cuts off the root and the slash after it, leaving "docs/old" for example.
        for (const SearchHit& h : hits) f.paths << h.path.mid(tree.Path().size() + 1);
      },
      access);
  // The threads deliver in no fixed order. Sorting goes by bytes, so the expected lists put
  // ".hidden" before "docs" and "docs/Report" before "docs/old" before "docs/report".
  std::sort(f.paths.begin(), f.paths.end());
  return f;
}

// Text covers both a plain part of a name and a pattern with * or ?. Everything else stays at the
// defaults of SearchCriteria.
SearchCriteria ByName(const QString& text, bool regex = false) {
  SearchCriteria c;
  c.name.text = text;
  c.name.syntax = regex ? NameFilter::Syntax::RegularExpression : NameFilter::Syntax::Text;
  return c;
}

// Eleven items below the root: three folders and eight files. The "t" files carry the time of the
// test run, not a day counted from kMarch, so the date rows also limit the name or set an upper
// bound.
const QStringList kTree{"d docs",
                        "f docs/report-2023.txt 100 0",
                        "f docs/Report-2024.odt 5000 10",
                        "d docs/old",
                        "f docs/old/report.txt 20 -400",
                        "t docs/old/notes.md the budget NEEDLE is here",
                        "t docs/letter.txt nothing to see",
                        "d .hidden",
                        "f .hidden/report.txt 1 0",
                        "f photo1.jpg 300000 30",
                        "f photo22.jpg 1200000 31"};

}  // namespace

Q_DECLARE_METATYPE(SearchCriteria)

class TestTreeSearch : public QObject {
  Q_OBJECT
 private slots:
  void finds_data();
  void finds();
  void contentAcrossReads();
  void linkLoopEnds_data();
  void linkLoopEnds();
  void unreadableFolderCounted_data();
  void unreadableFolderCounted();
  void otherMountLeftOut_data();
  void otherMountLeftOut();
  void cancelStops();
  void paneSearchStreams();
  void resultsSortedAsTheyCome_data();
  void resultsSortedAsTheyCome();
};

// The expected paths must be written in the byte order that Search sorts them into.
void TestTreeSearch::finds_data() {
  QTest::addColumn<SearchCriteria>("criteria");
  QTest::addColumn<QList<QByteArray>>("expected");
  QTest::newRow("name, a part, any case")
      << ByName("report")
      << QList<QByteArray>{".hidden/report.txt", "docs/Report-2024.odt", "docs/old/report.txt",
                           "docs/report-2023.txt"};
  QTest::newRow("name, wildcard") << ByName("*.jpg")
                                  << QList<QByteArray>{"photo1.jpg", "photo22.jpg"};
  // The pattern has to fit the whole name: photo22.jpg has one character too many.
  QTest::newRow("name, ? is one character")
      << ByName("photo?.jpg") << QList<QByteArray>{"photo1.jpg"};
  QTest::newRow("name, regular expression")
      << ByName("^report-\\d{4}\\.", true)
      << QList<QByteArray>{"docs/Report-2024.odt", "docs/report-2023.txt"};
  // Names are matched, not paths: the files inside docs/old are not hits for "old".
  SearchCriteria folders = ByName("old");
  QTest::newRow("folders too") << folders << QList<QByteArray>{"docs/old"};
  // With hidden items off, the .hidden folder is not entered, so the report.txt in it is missed
  // although its own name has no dot.
  SearchCriteria noHidden = ByName("report.txt");
  noHidden.hidden = false;
  QTest::newRow("hidden left out") << noHidden << QList<QByteArray>{"docs/old/report.txt"};
  // No name is given, so size alone decides. Folders are not among the hits, whatever size the
  // file system reports for them.
  SearchCriteria big;
  big.minSize = 1000;
  QTest::newRow("size at least") << big
                                 << QList<QByteArray>{"docs/Report-2024.odt", "photo1.jpg",
                                                      "photo22.jpg"};
  SearchCriteria range = ByName("*.jpg");
  range.minSize = 100000;
  range.maxSize = 1000000;
  QTest::newRow("size between, with a name") << range << QList<QByteArray>{"photo1.jpg"};
  SearchCriteria recent = ByName("report");
  // Criteria count milliseconds while kMarch and kDay are seconds. The odt file, from day 10, is
  // later than day 5; the other reports are from day 0 or 400 days before.
  recent.modifiedAfter = (kMarch + 5 * kDay) * 1000;
  QTest::newRow("modified after") << recent << QList<QByteArray>{"docs/Report-2024.odt"};
  SearchCriteria older = ByName("report");
  older.modifiedBefore = (kMarch - 100 * kDay) * 1000;
  QTest::newRow("modified before") << older << QList<QByteArray>{"docs/old/report.txt"};
  SearchCriteria span;
  span.minSize = 0;
  span.modifiedAfter = (kMarch + 29 * kDay) * 1000;
  // The added 999 ms take in the whole last second. photo1.jpg, from day 30 exactly, falls inside
  // and photo22.jpg, from day 31, outside.
  span.modifiedBefore = (kMarch + 30 * kDay) * 1000 + 999;
  QTest::newRow("modified within a day") << span << QList<QByteArray>{"photo1.jpg"};
  SearchCriteria text;
  text.content = "needle";
  QTest::newRow("contents, any case") << text << QList<QByteArray>{"docs/old/notes.md"};
  // Both conditions have to hold. The .txt files made by "f" lines are sparse and hold only zero
  // bytes, so letter.txt is the one left.
  SearchCriteria textAndName = ByName("*.txt");
  textAndName.content = "see";
  QTest::newRow("contents and name") << textAndName << QList<QByteArray>{"docs/letter.txt"};
  SearchCriteria none;
  none.content = "absent words";
  QTest::newRow("contents nowhere") << none << QList<QByteArray>{};
}

void TestTreeSearch::finds() {
  QFETCH(SearchCriteria, criteria);
  QFETCH(QList<QByteArray>, expected);
  TestTree t;
  QVERIFY(Build(t, kTree, nullptr));
  const Found f = Search(t, criteria);
  QCOMPARE(f.paths, expected);
  // The count kept by the search has to agree with the hits it delivered.
  QCOMPARE(f.stats.found, expected.size());
  QCOMPARE(f.stats.unreadable, 0);
  QVERIFY(!f.stats.cancelled);
  // Counts the folders gone through, whether or not they matched.
  QCOMPARE(f.stats.folders, criteria.hidden ? 4 : 3);  // the root, docs, docs/old, .hidden
}

void TestTreeSearch::contentAcrossReads() {
  // The text across the end of the first read of a file (1 MiB), and a
  // file where it comes only at the very end.
  TestTree t;
  // The first offset is 1048573: three bytes of the word lie before the 1 MiB mark and three after
  // it. The second makes a file of exactly 3 MiB whose last six bytes are the word.
  for (const qint64 at : {qint64(1 << 20) - 3, qint64(3 << 20) - 6}) {
    QByteArray data(int(at) + 6, 'x');
    data.replace(int(at), 6, "NeEdLe");
    QFile f(QFile::decodeName(t.PathOf("at" + QByteArray::number(at))));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  QFile other(QFile::decodeName(t.PathOf("none")));
  QVERIFY(other.open(QIODevice::WriteOnly));
  // A near miss: the file ends one letter short of the word and must not be found.
  other.write(QByteArray(3 << 20, 'x') + "needl");
  // Closed by hand because the object lives on to the end of the test, and data still in its
  // buffer would not be on disk for the search. The files in the loop close at the end of each
  // turn.
  other.close();
  SearchCriteria c;
  c.content = "needle";
  const Found f = Search(t, c);
  QCOMPARE(f.paths.size(), 2);
  QVERIFY(f.paths.at(0).startsWith("at"));
  QVERIFY(f.stats.bytesRead > 0);
}

void TestTreeSearch::linkLoopEnds_data() {
  QTest::addColumn<bool>("follow");
  QTest::newRow("links not followed") << false;
  QTest::newRow("links followed") << true;
}

void TestTreeSearch::linkLoopEnds() {
  QFETCH(bool, follow);
  TestTree t;
  // a/b/up leads back to the root and a/self to a itself, so following them blindly would not end.
  // a/there is a second way to elsewhere, which is also reached directly.
  QVERIFY(Build(t,
                {"d a", "d a/b", "f a/b/deep.txt 1 0", "l a/b/up ../..", "l a/self .",
                 "d elsewhere", "f elsewhere/far.txt 1 0", "l a/there ../elsewhere"},
                nullptr));
  SearchCriteria c = ByName("*.txt");
  c.followLinks = follow;
  const Found f = Search(t, c);
  // Each file once, whichever way it is reached first.
  QCOMPARE(f.paths.size(), 2);
  // Only the end is compared, because with links followed a file can turn up under another path,
  // such as a/there/far.txt.
  QVERIFY(f.paths.at(0).endsWith("deep.txt"));
  QVERIFY(f.paths.at(1).endsWith("far.txt"));
  // Not followed, the links themselves are items that names match.
  const Found links = Search(t, ByName("up"));
  QCOMPARE(links.paths, QList<QByteArray>{"a/b/up"});
}

void TestTreeSearch::unreadableFolderCounted_data() {
  QTest::addColumn<bool>("byPermissions");  // else a refusal of the test's own
  QTest::newRow("no permission") << true;
  QTest::newRow("refused open (also as root)") << false;
}

void TestTreeSearch::unreadableFolderCounted() {
  QFETCH(bool, byPermissions);
  // Root may open a folder whatever its mode, so the row would find both files. The other row
  // covers the case for root as well.
  if (byPermissions && ::geteuid() == 0) QSKIP("permissions do not apply to root");
  TestTree t;
  QVERIFY(Build(t, {"d open", "f open/a.txt 1 0", "d locked", "f locked/b.txt 1 0"}, nullptr));
  SearchAccess access;
  if (byPermissions) {
    QCOMPARE(::chmod(t.PathOf("locked").constData(), 0), 0);
  } else {
    // Stands in for open(2) and fails as it does, with -1 and errno set; other paths go to the
    // real call.
    access.openFolder = [](const char* path, int flags) {
      if (QByteArray(path).endsWith("/locked")) {
        errno = EACCES;
        return -1;
      }
      return ::open(path, flags);
    };
  }
  // Declared after the tree, so it runs before the tree is destroyed, and also when a comparison
  // below returns early. By then the folder can be opened again.
  const auto restore = qScopeGuard([&] { ::chmod(t.PathOf("locked").constData(), 0755); });
  const Found f = Search(t, ByName("*.txt"), access);
  QCOMPARE(f.paths, QList<QByteArray>{"open/a.txt"});
  QCOMPARE(f.stats.unreadable, 1);
  QVERIFY(!f.stats.cancelled);
}

void TestTreeSearch::otherMountLeftOut_data() {
  QTest::addColumn<bool>("crossing");
  QTest::newRow("stays on its file system") << false;
  QTest::newRow("asked to cross") << true;
}

void TestTreeSearch::otherMountLeftOut() {
  QFETCH(bool, crossing);
  TestTree t;
  QByteArrayList mounts;
  // The result is kept and acted on only after the guard below exists, so that a mount made before
  // a failure is still undone when the test is skipped.
  const bool built = Build(t, {"f outside.txt 1 0", "m mnt"}, &mounts);
  const auto unmount = qScopeGuard([&] {
    // MNT_DETACH takes the mount out of the tree at once, even if something in it is still open.
    for (const QByteArray& m : mounts) ::umount2(m.constData(), MNT_DETACH);
  });
  if (!built) QSKIP("tmpfs cannot be mounted here (needs root)");
  SearchCriteria c = ByName("*.txt");
  c.otherFileSystems = crossing;
  const Found f = Search(t, c);
  const QList<QByteArray> expected = crossing ? QList<QByteArray>{"mnt/inside.txt", "outside.txt"}
                                              : QList<QByteArray>{"outside.txt"};
  QCOMPARE(f.paths, expected);
  // A mount left out is counted, so that a search can tell that it did not cover everything.
  QCOMPARE(f.stats.otherMounts, crossing ? 0 : 1);
}

void TestTreeSearch::cancelStops() {
  TestTree t;
  constexpr int kFolders = 400, kFiles = 20;
  for (int d = 0; d < kFolders; ++d) {
    const QByteArray dir = "d" + QByteArray::number(d);
    t.Dir(dir);
    for (int i = 0; i < kFiles; ++i) t.File(dir + "/f" + QByteArray::number(i));
  }
  std::atomic<bool> cancel{false};
  std::atomic<qint64> seen{0};
  // Empty criteria match every item: 400 folders with 20 files each, 8400 in all.
  SearchCriteria c;
  const SearchStats stats = SearchTree(t.Path(), c, 2, cancel, [&](std::vector<SearchHit>&& hits) {
    seen += qint64(hits.size());
    // Set from within a delivery while the other thread may still be working, so both variables
    // are atomic and more hits can follow.
    cancel = true;  // stop at the first hits
  });
  QVERIFY(stats.cancelled);
  // Fewer than 400 * 21 = 8400 shows that the search stopped before its end.
  QVERIFY(stats.found < kFolders * (kFiles + 1));
  // Hits counted as found must also be delivered, even those that come after the cancelling.
  QCOMPARE(seen.load(), stats.found);
}

void TestTreeSearch::paneSearchStreams() {
  TestTree t;
  QVERIFY(Build(t, kTree, nullptr));
  FolderSearch search;
  QSignalSpy finished(&search, &FolderSearch::finished);
  QSignalSpy added(&search, &FolderSearch::hitsAdded);
  search.Start(t.Path(), ByName("report"));
  QVERIFY(search.IsRunning());
  // Runs the event loop until the search reports its end, for ten seconds at most.
  QVERIFY(finished.wait(10000));
  QVERIFY(!search.IsRunning());
  QVERIFY(added.count() >= 1);
  QCOMPARE(search.Hits().size(), size_t(4));
  QCOMPARE(search.Stats().found, 4);
  QVERIFY(!search.Stats().cancelled);
  // Stopped: what came stays, nothing more comes, and it says so.
  search.Start(t.Path(), ByName("*.jpg"));
  // Called straight after Start, with no event loop in between, so the search is cut off before
  // its end has been reported.
  search.Stop();
  QVERIFY(!search.IsRunning());
  QVERIFY(search.Stats().cancelled);
  // Stop itself reports the end: the second signal is here before any event has been processed.
  QCOMPARE(finished.count(), 2);
  QCoreApplication::processEvents();
  // Whatever was still queued has had its chance to arrive. The tree holds two .jpg files, so more
  // than two hits would mean that the four of the first search were kept.
  QVERIFY(search.Hits().size() <= 2);
}

void TestTreeSearch::resultsSortedAsTheyCome_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("order");
  QTest::newRow("by name") << int(SearchResults::Name) << int(Qt::AscendingOrder);
  QTest::newRow("by size, largest first") << int(SearchResults::Size) << int(Qt::DescendingOrder);
  QTest::newRow("by folder") << int(SearchResults::Folder) << int(Qt::AscendingOrder);
}

void TestTreeSearch::resultsSortedAsTheyCome() {
  QFETCH(int, column);
  QFETCH(int, order);
  TestTree t;
  QVERIFY(Build(t, kTree, nullptr));
  // The sizes run against the order of the names: many142.dat has 994 bytes and many143.dat has 1,
  // so sorting by one column cannot pass for sorting by the other.
  for (int i = 0; i < 300; ++i) t.File("many" + QByteArray::number(i) + ".dat", i * 7 % 1000);
  FolderSearch search;
  SearchResults results(&search);
  // Set before the search starts, so the rows have to be put in place as the hits arrive and not
  // in one sort at the end.
  results.sort(column, Qt::SortOrder(order));
  QSignalSpy finished(&search, &FolderSearch::finished);
  search.Start(t.Path(), SearchCriteria());
  QVERIFY(finished.wait(10000));
  QCOMPARE(results.rowCount(), int(search.Hits().size()));
  // The 300 files made here and the eleven items of kTree.
  QCOMPARE(results.rowCount(), 311);
  // Every row in the order asked for, folders first by name.
  for (int r = 1; r < results.rowCount(); ++r) {
    const SearchHit& a = results.Hit(r - 1);
    const SearchHit& b = results.Hit(r);
    // Comparing neighbours is enough to prove the whole order. Equal values may stand either way
    // round, hence >= and <=. By name, a folder may precede a file but not follow one, and items
    // of the same kind compare by the last part of their path; by folder, the part before it
    // counts.
    if (column == SearchResults::Size)
      QVERIFY(a.size >= b.size);
    else if (column == SearchResults::Name && a.isDir != b.isDir)
      QVERIFY(a.isDir);
    else if (column == SearchResults::Name)
      QVERIFY2(NaturalCompare(a.path.mid(a.path.lastIndexOf('/') + 1),
                              b.path.mid(b.path.lastIndexOf('/') + 1)) <= 0,
               a.path + " before " + b.path);
    else
      QVERIFY(NaturalCompare(a.path.left(a.path.lastIndexOf('/')),
                             b.path.left(b.path.lastIndexOf('/'))) <= 0);
  }
}

#include "TestMain.h"
// As the Q_OBJECT class is defined in this source file, its moc output has to be included below
// it.
HEXAPANE_TEST_MAIN(TestTreeSearch)
#include "tst_treesearch.moc"
