// FolderModel over temporary folders: what is listed, how it is sorted,
// sizes, lookups, renaming, reloading and incremental changes, failures, and
// stale results of a folder the model has left.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QItemSelectionModel>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <limits>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/model/FolderLister.h"
#include "platform/shell/model/FolderModel.h"

namespace {

// The byte 0xE9 needs two following bytes to be valid UTF-8, so a plain conversion to text and
// back would change this name.
const QByteArray kLatin1Name("caf\xe9.txt");  // not valid UTF-8

// The entries as the system gives them, neither sorted nor in order of creation. It serves as the
// expected order for the model without a sort column, so the folder must not change between this
// call and the listing.
QList<QByteArray> ReaddirOrder(const QByteArray& dir) {
  QList<QByteArray> names;
  DIR* d = ::opendir(dir.constData());
  while (const dirent* e = ::readdir(d)) {
    const QByteArray n(e->d_name);
    if (n != "." && n != "..") names.append(n);
  }
  ::closedir(d);
  return names;
}

// Removes a tree by descriptors: its paths may be too long for one call.
void RemoveAt(int parent, const char* name) {
  // With O_DIRECTORY and O_NOFOLLOW the open fails for files and links, which are then unlinked. A
  // link is never followed to its target.
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parent, name, 0);
    return;
  }
  // From here the stream owns the descriptor, and closedir() closes it too.
  DIR* d = ::fdopendir(fd);
  // All names are read before the first is removed, because removing entries during readdir() may
  // change what it still returns.
  QList<QByteArray> names;
  while (const dirent* e = ::readdir(d)) {
    const QByteArray n(e->d_name);
    if (n != "." && n != "..") names.append(n);
  }
  // Each level keeps its folder open while it works below it, so the depth of the tree is also the
  // number of open descriptors.
  for (const QByteArray& n : names) RemoveAt(::dirfd(d), n.constData());
  ::closedir(d);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// Takes a descriptor, so the folder's own path may be too long for a system call.
void CreateAt(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  QVERIFY(fd >= 0);
  ::close(fd);
}

}  // namespace

// The tests drive a CheckedModel, so each QVERIFY_CONSISTENT also reports faults seen in the event
// loop passes since the step before. Listings, large sorts and changes finish through that loop: a
// result must be waited for before the rows are compared.
class TestFolderModel : public QObject {
  Q_OBJECT

 private slots:
  // Sizes and dates are written by the locale; the expected texts, such as "1,234 KB", need the
  // English one.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void listsEverything();
  void nonUtf8NameRoundTrips();
  void linksShowTheirTargets();
  void columns();
  void explorerSizes_data();
  void explorerSizes();
  void sizeColumnTexts();
  void naturalNameOrder();
  void sortColumns_data();
  void sortColumns();
  void sortColumnMinusOneKeepsListingOrder();
  void largeSortRunsOffTheGuiThreadAndKeepsIndexes();
  void indexOfPath();
  void renameOnDisk();
  void renameRefused_data();
  void renameRefused();
  void setDataWritesNothing();
  void reloadKeepsPersistentIndexes();
  void reloadWithViewsAttached();
  void applyChanges();
  void applyManyChanges();
  void failedListing_data();
  void failedListing();
  void folderVanishes();
  void folderMadeAgainAtOnce();
  void entriesThatCannotBeLookedAt_data();
  void entriesThatCannotBeLookedAt();
  void pathsLongerThanPathMax();
  void renameWhileListing();
  void staleBatchesAreDropped();
  void batchedListingEndsSortedAndKeepsIndexes();
  void rowsKeepTheirContentAsTheyGrow_data();
  void rowsKeepTheirContentAsTheyGrow();
  void hintAndDragData();
};

void TestFolderModel::listsEverything() {
  TestTree t;
  t.File("a.txt", 10);
  t.File(".hidden");
  t.Dir("sub");
  t.Dir(".hiddendir");
  CheckedModel m;
  // Made before the listing starts, so that signals sent from within SetFolder() are counted too.
  QSignalSpy started(&m, &FolderModel::loadStarted);
  QSignalSpy first(&m, &FolderModel::firstBatch);
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(started.size(), 1);
  QCOMPARE(first.size(), 1);
  QVERIFY(!m.IsLoading());
  // Folders first, each group by name; hidden items are listed too.
  QCOMPARE(RowNames(m), (QList<QByteArray>{".hiddendir", "sub", ".hidden", "a.txt"}));
  QCOMPARE(m.index(1, 0).data(FolderModel::IsFolderRole).toBool(), true);
  QCOMPARE(m.index(3, 0).data(FolderModel::IsFolderRole).toBool(), false);
  QCOMPARE(m.index(3, 0).data(FolderModel::SizeRole).toLongLong(), 10);
  // A folder gives -1, which keeps it apart from an empty file with size 0.
  QCOMPARE(m.index(1, 0).data(FolderModel::SizeRole).toLongLong(), -1);
  QCOMPARE(m.index(1, 2).data().toString(), QStringLiteral("Folder"));
  // The type database is read on a worker; the type follows.
  QTRY_COMPARE(m.index(3, 2).data().toString(), QStringLiteral("plain text document"));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.index(3, 0).data(FolderModel::MimeTypeRole).toString(), QStringLiteral("text/plain"));
  QVERIFY(!m.index(3, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  QVERIFY(!m.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

  // Only what is asked for, at the next listing.
  m.SetFileObjects(true, true, false);
  // The two names that begin with a dot go with the third flag, which is false. The rows change by
  // this reload and not by setting the flags.
  m.Reload();
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"sub", "a.txt"}));
}

void TestFolderModel::nonUtf8NameRoundTrips() {
  TestTree t;
  t.File(kLatin1Name, 3);
  t.Dir("d\xff");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"d\xff", kLatin1Name}));
  const QModelIndex file = m.index(1, 0);
  const QString shown = file.data().toString();
  // Only the two ends of the shown text are compared, as the byte between them has no UTF-8
  // character of its own.
  QVERIFY(shown.startsWith(QStringLiteral("caf")));
  QVERIFY(shown.endsWith(QStringLiteral(".txt")));
  // Opening and restoring go through the namespace and its parsing name.
  const TNamespace ns = m.ItemNamespace(file);
  // The name must come back byte for byte by each way: raw path, parsing name and identifier. A
  // loss in one of them would lead to another file or to none.
  QCOMPARE(ns.RawPath(), t.PathOf(kLatin1Name));
  QCOMPARE(m.IndexOfPath(ns.GetNameForParsing()), file);
  QCOMPARE(TNamespace::FromPath(ns.GetNameForParsing()), ns);
  QCOMPARE(TNamespace::FromIdentifier(ns.Identifier()), ns);
  // A folder with such a name lists.
  CheckedModel inner;
  QVERIFY(LoadFolder(inner, m.ItemNamespace(m.index(0, 0)).RawPath()));
  QVERIFY_CONSISTENT(inner);
  QCOMPARE(inner.rowCount(), 0);
  // Renaming keeps the bytes the user did not touch.
  QString error;
  QVERIFY2(RenameAndWait(m, file, shown + QStringLiteral(".bak"), &error), qPrintable(error));
  QVERIFY_CONSISTENT(m);
  QVERIFY(t.Exists(kLatin1Name + ".bak"));
  QVERIFY(!t.Exists(kLatin1Name));
}

void TestFolderModel::linksShowTheirTargets() {
  TestTree t;
  t.Dir("target");
  t.File("data.txt", 5000);
  t.Link("target", "linkdir");
  t.Link("data.txt", "linkfile");
  t.Link("missing", "broken");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // A link goes with the kind of its target: linkdir stands among the folders, while the broken
  // one, which has no target, stands among the files.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"linkdir", "target", "broken", "data.txt", "linkfile"}));
  QVERIFY(m.index(0, 0).data(FolderModel::IsFolderRole).toBool());
  QCOMPARE(m.index(4, 0).data(FolderModel::SizeRole).toLongLong(), 5000);
  // 5000 bytes are 4.9 KB, rounded up to 5. The size is the target's; the link itself is only a
  // few bytes long.
  QCOMPARE(m.index(4, 1).data().toString(), QStringLiteral("5 KB"));
  QVERIFY(!m.index(2, 0).data(FolderModel::IsFolderRole).toBool());
  QVERIFY(!m.index(2, 2).data().toString().isEmpty());
}

void TestFolderModel::columns() {
  CheckedModel m;
  TestTree t;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.ColumnCaptions(), (QStringList{"Name", "Size", "Type", "Date Modified"}));
  QCOMPARE(m.columnCount(), 4);
  QCOMPARE(m.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Date Modified"));
  m.SetFolder(TNamespace::Computer());
  QVERIFY_CONSISTENT(m);
  // The captions belong to the folder and change with SetFolder(), before its listing is done.
  // Type is column 1 here and column 2 in a plain folder, so a column number means nothing without
  // the folder.
  QCOMPARE(m.ColumnCaptions(), (QStringList{"Name", "Type", "Total Size", "Free Space"}));
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IndexOfPath(QByteArray("/")).isValid());
  const QModelIndex root = m.IndexOfPath(QByteArray("/"));
  QVERIFY(!root.siblingAtColumn(1).data().toString().isEmpty());
  QVERIFY(!root.siblingAtColumn(2).data().toString().isEmpty());
  QCOMPARE(m.ItemNamespace(root), TNamespace::FromPath(QByteArray("/")));
}

void TestFolderModel::explorerSizes_data() {
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << qint64(0) << "0 KB";
  QTest::newRow("one byte") << qint64(1) << "1 KB";
  QTest::newRow("one kilobyte") << qint64(1024) << "1 KB";
  QTest::newRow("rounded up") << qint64(1025) << "2 KB";
  QTest::newRow("thousands") << qint64(1234 * 1024) << "1,234 KB";
  // 1234 * 1024 - 1023 is 1,262,593 bytes, one more than 1233 KB, so it rounds up to 1234.
  QTest::newRow("thousands rounded up") << qint64(1234 * 1024 - 1023) << "1,234 KB";
  // The cast stands first because 5 GiB do not fit in an int: the product must be 64 bits wide
  // from the start.
  QTest::newRow("gigabytes") << qint64(5) * 1024 * 1024 * 1024 << "5,242,880 KB";
}

void TestFolderModel::explorerSizes() {
  QFETCH(qint64, bytes);
  QFETCH(QString, text);
  QCOMPARE(FormatExplorerSize(bytes), text);
}

void TestFolderModel::sizeColumnTexts() {
  TestTree t;
  t.File("f", 1025);
  t.Dir("d");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // Folders come first, so row 0 is "d" and row 1 the file.
  QCOMPARE(m.index(0, 1).data().toString(), QString());  // folders show no size
  QCOMPARE(m.index(1, 1).data().toString(), QStringLiteral("2 KB"));
  QCOMPARE(m.index(1, 1).data(Qt::TextAlignmentRole).toInt(),
           int(Qt::AlignRight | Qt::AlignVCenter));
}

void TestFolderModel::naturalNameOrder() {
  TestTree t;
  for (const char* n : {"file10", "file2", "file1", "File3", "b", "file02b", "x 9 y", "x 10 y"}) {
    t.File(n);
  }
  t.Dir("dir 10");
  t.Dir("Dir 9");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // Runs of digits compare as numbers: 02 counts as 2, and 9 comes before 10. So file2, file02b
  // and File3 precede file10, and "x 9 y" precedes "x 10 y". Case is ignored, and the folders
  // follow the same rule within their own group.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"Dir 9", "dir 10", "b", "file1", "file2", "file02b",
                                           "File3", "file10", "x 9 y", "x 10 y"}));
}

void TestFolderModel::sortColumns_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("direction");
  QTest::addColumn<int>("fileSort");
  QTest::addColumn<QList<QByteArray>>("order");
  // Folders x, y; files with sizes, dates and types chosen so that every
  // column gives another order.
  using L = QList<QByteArray>;
  QTest::newRow("name ascending") << 0 << int(sdAscending) << int(fsFileType)
                                  << L{"x", "y", "a.png", "b.txt", "c.pdf", "d.TXT"};
  // Descending turns the order round within each group, but the folders stay above the files.
  QTest::newRow("name descending") << 0 << int(sdDescending) << int(fsFileType)
                                   << L{"y", "x", "d.TXT", "c.pdf", "b.txt", "a.png"};
  // The files have 100, 200, 300 and 900 bytes. Folders have no size to compare and fall back to
  // their names.
  QTest::newRow("size ascending") << 1 << int(sdAscending) << int(fsFileType)
                                  << L{"x", "y", "c.pdf", "a.png", "d.TXT", "b.txt"};
  QTest::newRow("size descending") << 1 << int(sdDescending) << int(fsFileType)
                                   << L{"y", "x", "b.txt", "d.TXT", "a.png", "c.pdf"};
  // "PDF document" < "plain text document" < "PNG image", ignoring case.
  QTest::newRow("type ascending") << 2 << int(sdAscending) << int(fsFileType)
                                  << L{"x", "y", "c.pdf", "b.txt", "d.TXT", "a.png"};
  // b.txt and d.TXT are of one type, so the name decides, and that tie is turned round as well:
  // d.TXT comes first.
  QTest::newRow("type descending") << 2 << int(sdDescending) << int(fsFileType)
                                   << L{"y", "x", "a.png", "d.TXT", "b.txt", "c.pdf"};
  // Column 2 compares extensions here: pdf, png, txt, with TXT equal to txt. By type, a.png came
  // last; by extension it is second.
  QTest::newRow("extension ascending") << 2 << int(sdAscending) << int(fsFileExtension)
                                       << L{"x", "y", "c.pdf", "a.png", "b.txt", "d.TXT"};
  QTest::newRow("extension descending") << 2 << int(sdDescending) << int(fsFileExtension)
                                        << L{"y", "x", "d.TXT", "b.txt", "a.png", "c.pdf"};
  // The files' times end in 100, 200, 500 and 900 seconds. Folders have dates too, so the older y
  // comes before x here, unlike in the other ascending rows.
  QTest::newRow("date ascending") << 3 << int(sdAscending) << int(fsFileType)
                                  << L{"y", "x", "d.TXT", "a.png", "c.pdf", "b.txt"};
  QTest::newRow("date descending") << 3 << int(sdDescending) << int(fsFileType)
                                   << L{"x", "y", "b.txt", "c.pdf", "a.png", "d.TXT"};
}

void TestFolderModel::sortColumns() {
  QFETCH(int, column);
  QFETCH(int, direction);
  QFETCH(int, fileSort);
  QFETCH(QList<QByteArray>, order);
  TestTree t;
  t.File("a.png", 200, 1'600'000'200);
  t.File("b.txt", 900, 1'600'000'900);
  t.File("c.pdf", 100, 1'600'000'500);
  t.File("d.TXT", 300, 1'600'000'100);
  t.Dir("x");
  t.Dir("y");
  const timespec xTime[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
  const timespec yTime[2] = {{1'400'000'000, 0}, {1'400'000'000, 0}};
  // File() can set a time but Dir() cannot, so the folders get theirs here. Nothing is made inside
  // them later, which would change the time again.
  QCOMPARE(::utimensat(AT_FDCWD, t.PathOf("x").constData(), xTime, 0), 0);
  QCOMPARE(::utimensat(AT_FDCWD, t.PathOf("y").constData(), yTime, 0), 0);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // The item focused stays focused however the rows move.
  const QPersistentModelIndex focus = m.IndexOfName("c.pdf");
  QSignalSpy sorted(&m, &FolderModel::sorted);
  m.SetFileSort(TFileSort(fileSort));
  QVERIFY_CONSISTENT(m);
  m.SortTree(column, TSortDirection(direction));
  QVERIFY_CONSISTENT(m);
  // Whether the sort is done at once or on a worker depends on the number of rows; waiting this
  // way is right for both.
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.SortColumn(), column);
  QCOMPARE(m.SortDirection(), TSortDirection(direction));
  QCOMPARE(m.FileSort(), TFileSort(fileSort));
  QCOMPARE(RowNames(m), order);
  // The persistent index was taken before the sort and must have followed its item to the new row.
  QCOMPARE(focus.data(FolderModel::RawNameRole).toByteArray(), QByteArray("c.pdf"));
  // Sorting again the same way changes nothing.
  m.SortTree(column, TSortDirection(direction));
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), order);
}

void TestFolderModel::sortColumnMinusOneKeepsListingOrder() {
  TestTree t;
  // 101 is a prime, so the 40 remainders all differ, and the names come in a scattered order: n0,
  // n41, n82, n22 and so on.
  for (int i = 0; i < 40; ++i) t.File("n" + QByteArray::number(i * 7919 % 101));
  t.Dir("zdir");
  const QList<QByteArray> listing = ReaddirOrder(t.Path());
  CheckedModel m;
  // Set before there is a folder, so that the first listing is left unsorted too.
  m.SortTree(-1, sdAscending);
  QVERIFY_CONSISTENT(m);
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.SortColumn(), -1);
  QCOMPARE(RowNames(m), listing);
  m.SortTree(0, sdDescending);
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m).first(), QByteArray("zdir"));
  // Without a column the direction has no meaning: descending gives the listing order again and
  // not its reverse. The test does not reload, so the model must still know that order.
  m.SortTree(-1, sdDescending);
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), listing);
  // A column beyond the last one means no column.
  m.SortTree(7, sdAscending);
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.SortColumn(), -1);
}

void TestFolderModel::largeSortRunsOffTheGuiThreadAndKeepsIndexes() {
  TestTree t;
  const int count = 3000;  // more than is sorted on the GUI thread
  // 37 has no common factor with 1000, so each size from 0 to 999 comes up three times, as for f0,
  // f1000 and f2000. The check below therefore allows equal neighbours.
  for (int i = 0; i < count; ++i) t.File("f" + QByteArray::number(i), (i * 37) % 1000);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), count);
  const QPersistentModelIndex f5 = m.IndexOfName("f5");
  // A selection holds its rows through the model's re-layouts, so it shows whether the worker's
  // result moved the indexes correctly.
  QItemSelectionModel selection(&m);
  selection.select(m.IndexOfName("f17"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QSignalSpy sorted(&m, &FolderModel::sorted);
  m.SortTree(1, sdDescending);
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IsSorting());  // the rows move later, when the worker is done
  QVERIFY(sorted.wait(10000));
  QVERIFY_CONSISTENT(m);
  QVERIFY(!m.IsSorting());
  // Starts at the largest value so that the first row passes.
  qint64 last = std::numeric_limits<qint64>::max();
  for (int r = 0; r < m.rowCount(); ++r) {
    const qint64 size = m.index(r, 0).data(FolderModel::SizeRole).toLongLong();
    QVERIFY(size <= last);
    last = size;
  }
  QCOMPARE(f5.data(FolderModel::RawNameRole).toByteArray(), QByteArray("f5"));
  QCOMPARE(selection.selectedRows().size(), 1);
  QCOMPARE(selection.selectedRows().first().data(FolderModel::RawNameRole).toByteArray(),
           QByteArray("f17"));
}

void TestFolderModel::indexOfPath() {
  TestTree t;
  t.File("one");
  t.File("two");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.IndexOfPath(t.PathOf("two")).data(FolderModel::RawNameRole).toByteArray(),
           QByteArray("two"));
  QCOMPARE(m.IndexOfPath(QString::fromUtf8(t.PathOf("one"))).row(), 0);
  // Doubled and trailing slashes do not matter: this still finds "two", which is row 1 after
  // "one".
  QCOMPARE(m.IndexOfPath(t.Path() + "//two/").row(), 1);
  QVERIFY(!m.IndexOfPath(t.PathOf("three")).isValid());
  // The name alone is not enough; the parent must be the folder shown. Nor is the folder itself
  // one of its rows, as the next check demands.
  QVERIFY(!m.IndexOfPath(QByteArray("/one")).isValid());
  QVERIFY(!m.IndexOfPath(t.Path()).isValid());
  QVERIFY(!m.IndexOfPath(QByteArray("relative/one")).isValid());
  QCOMPARE(m.IndexOf(TNamespace::FromPath(t.PathOf("one"))).row(), 0);
}

void TestFolderModel::renameOnDisk() {
  TestTree t;
  t.File("b", 1);
  t.File("c", 2);
  t.File("d", 3);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  const QPersistentModelIndex item = m.IndexOfName("b");
  QString error;
  QVERIFY2(RenameAndWait(m, item, QStringLiteral("z"), &error), qPrintable(error));
  QVERIFY_CONSISTENT(m);
  QVERIFY(t.Exists("z"));
  QVERIFY(!t.Exists("b"));
  // The row moved to its place, and its index went with it.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"c", "d", "z"}));
  // Renamed from b to z, the item went from row 0 to row 2. A reused index without a change of row
  // would still point at row 0, which is now "c".
  QCOMPARE(item.row(), 2);
  QCOMPARE(item.data().toString(), QStringLiteral("z"));
  QCOMPARE(m.ItemNamespace(item).RawPath(), t.PathOf("z"));
  // The same name again is no change; a change of case is one.
  QVERIFY(RenameAndWait(m, item, QStringLiteral("z"), &error));
  QVERIFY_CONSISTENT(m);
  QVERIFY(RenameAndWait(m, item, QStringLiteral("Z"), &error));
  QVERIFY_CONSISTENT(m);
  QVERIFY(t.Exists("Z"));
}

void TestFolderModel::renameRefused_data() {
  QTest::addColumn<QString>("newName");
  QTest::addColumn<QString>("message");
  QTest::newRow("empty") << ""
                         << "“me.txt” was not renamed. A name cannot be empty.";
  QTest::newRow("slash") << "a/b"
                         << "“me.txt” was not renamed. A name cannot contain “/”.";
  QTest::newRow("dot dot") << ".."
                           << "“me.txt” was not renamed. “..” is not allowed as a name.";
  QTest::newRow("taken") << "other.txt"
                         << "“me.txt” was not renamed: an item named “other.txt” already exists.";
  // The name of a folder is refused like that of a file; me.txt is not moved into it.
  QTest::newRow("taken by a folder")
      << "folder"
      << "“me.txt” was not renamed: an item named “folder” already exists.";
}

void TestFolderModel::renameRefused() {
  QFETCH(QString, newName);
  QFETCH(QString, message);
  TestTree t;
  // The two files differ in size, so that the 22 bytes found at the end prove that other.txt was
  // not replaced by me.txt.
  t.File("me.txt", 11);
  t.File("other.txt", 22);
  t.Dir("folder");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QString error;
  QVERIFY(!RenameAndWait(m, m.IndexOfName("me.txt"), newName, &error));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(error, message);
  // Nothing was lost or replaced.
  QVERIFY(t.Exists("me.txt"));
  struct stat st {};
  QCOMPARE(::stat(t.PathOf("other.txt").constData(), &st), 0);
  QCOMPARE(st.st_size, 22);
  QVERIFY(m.IndexOfName("me.txt").isValid());
}

void TestFolderModel::setDataWritesNothing() {
  TestTree t;
  t.File("a");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  // A rename is a file operation of the pane's, never a side effect of an
  // edit reaching the model.
  QVERIFY(!m.setData(m.index(0, 0), QStringLiteral("c"), Qt::EditRole));
  QVERIFY_CONSISTENT(m);
  QVERIFY(t.Exists("a"));
  QVERIFY(!t.Exists("c"));
  // The name cell is editable, so a view can open an editor on it, although setData() refuses the
  // text. The other columns open none.
  QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
  QVERIFY(!(m.flags(m.index(0, 1)) & Qt::ItemIsEditable));
}

void TestFolderModel::reloadKeepsPersistentIndexes() {
  TestTree t;
  for (const char* n : {"a", "keep", "gone", "m"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  const QPersistentModelIndex keep = m.IndexOfName("keep");
  const QPersistentModelIndex gone = m.IndexOfName("gone");
  QItemSelectionModel selection(&m);
  selection.setCurrentIndex(keep, QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
  t.Remove("gone");
  t.File("b");
  t.File("zz", 7);
  m.Reload();
  QVERIFY_CONSISTENT(m);
  // Reload() only starts the listing; its result comes through the event loop.
  QVERIFY(m.IsLoading());
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"a", "b", "keep", "m", "zz"}));
  QVERIFY(keep.isValid());
  // "keep" was at row 2 before as well: "gone" has left above it and "b" has come in, so both
  // changes must be followed for the row to be right.
  QCOMPARE(keep.row(), 2);
  // The index of an item that is gone becomes invalid; it must not pass to the item that takes
  // over its row.
  QVERIFY(!gone.isValid());
  QCOMPARE(selection.currentIndex().row(), 2);
  QCOMPARE(selection.selectedRows().size(), 1);
  QCOMPARE(selection.selectedRows().first().row(), 2);
  QCOMPARE(m.IndexOfName("zz").data(FolderModel::SizeRole).toLongLong(), 7);
}

void TestFolderModel::reloadWithViewsAttached() {
  // The reload's single re-layout changes the number of rows: both views of
  // a pane and their shared selection follow it.
  TestTree t;
  for (int i = 0; i < 50; ++i) t.File("f" + QByteArray::number(i));
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QTreeView details;
  QListView list;
  details.setModel(&m);
  list.setModel(&m);
  QItemSelectionModel& selection = *details.selectionModel();
  // Both views use the one selection model, so the rows selected below count for both.
  list.setSelectionModel(&selection);
  details.show();
  list.show();
  for (int i = 0; i < 50; i += 5) {
    selection.select(m.IndexOfName("f" + QByteArray::number(i)),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  for (int i = 0; i < 50; i += 2) t.Remove("f" + QByteArray::number(i));
  for (int i = 50; i < 80; ++i) t.File("f" + QByteArray::number(i));
  m.Reload();
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  // Of 50 files the 25 even ones were removed, and 30 were added: 55 rows, of which the last is
  // row 54.
  QCOMPARE(m.rowCount(), 55);
  QTRY_VERIFY(!list.visualRect(m.index(54, 0)).isEmpty() || list.indexAt(QPoint(1, 1)).isValid());
  QVERIFY_CONSISTENT(m);
  details.scrollToBottom();
  // At the bottom a view must not reach past the last row, 54. Where no item lies at that point
  // the row is -1, which passes as well.
  QTRY_VERIFY(details.indexAt(details.viewport()->rect().bottomLeft() + QPoint(2, -2)).row() <= 54);
  QVERIFY_CONSISTENT(m);
  // Of f0, f5 ... f45 the odd ones are left.
  QCOMPARE(selection.selectedRows().size(), 5);
  for (const QModelIndex& i : selection.selectedRows()) {
    // "f15" gives 15. Selected were multiples of 5, and only odd numbers still exist, so each
    // selected row must be both.
    const int n = i.data(FolderModel::RawNameRole).toByteArray().mid(1).toInt();
    QVERIFY(n % 5 == 0 && n % 2 == 1);
  }
}

void TestFolderModel::applyChanges() {
  TestTree t;
  t.File("b");
  t.File("d", 10);
  t.File("f");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  const QPersistentModelIndex f = m.IndexOfName("f");
  // The spies last for the whole test, so their counts add up over the steps, while each wait()
  // needs a new signal.
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&m, &QAbstractItemModel::modelReset);

  t.File("c");  // created
  // The model is told only names, not what happened to them; it has to find out for itself whether
  // an item is new, changed or gone.
  m.ApplyChanges({"c"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"b", "c", "d", "f"}));
  QCOMPARE(inserted.size(), 1);
  // Argument 1 of rowsInserted is the first new row: "c" belongs at row 1, between "b" and "d".
  QCOMPARE(inserted.first().at(1).toInt(), 1);  // at its sorted place

  t.File("d", 5000);  // written
  m.ApplyChanges({"d"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.IndexOfName("d").data(FolderModel::SizeRole).toLongLong(), 5000);

  t.Remove("b");  // deleted
  // A name that is neither in the folder nor in a row is passed over and does not count as a
  // removal.
  m.ApplyChanges({"b", "never-existed"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"c", "d", "f"}));
  QCOMPARE(removed.size(), 1);

  // Renamed outside: the old name goes, the new one comes.
  QCOMPARE(::rename(t.PathOf("c").constData(), t.PathOf("g").constData()), 0);
  m.ApplyChanges({"c", "g"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"d", "f", "g"}));

  // Sorted by size, a file that grows moves.
  m.SortTree(1, sdAscending);
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  // f and g have 0 bytes each and stand by name; d has 5000.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"f", "g", "d"}));
  t.File("f", 9999);
  m.ApplyChanges({"f"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"g", "d", "f"}));
  // Taken at the start, this index has lived through all the insertions, removals and the sort,
  // and still shows "f".
  QCOMPARE(f.row(), 2);
  QCOMPARE(reset.size(), 0);  // all in place, nothing re-listed
}

void TestFolderModel::applyManyChanges() {
  TestTree t;
  for (int i = 0; i < 20; ++i) t.File("keep" + QByteArray::number(i));
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  const QPersistentModelIndex keep7 = m.IndexOfName("keep7");
  QList<QByteArray> names;
  for (int i = 0; i < 300; ++i) {
    names.append("new" + QByteArray::number(i));
    t.File(names.last());
  }
  t.Remove("keep3");
  names.append("keep3");
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  // All 301 names go in one call, unlike the one or two at a time in applyChanges().
  m.ApplyChanges(names);
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  // 20 files, 300 added and 1 removed.
  QCOMPARE(m.rowCount(), 319);
  QCOMPARE(RowNames(m).first(), QByteArray("keep0"));
  // Natural order makes 299 the greatest number; by plain text "new99" would be last.
  QCOMPARE(RowNames(m).last(), QByteArray("new299"));
  QVERIFY(!m.IndexOfName("keep3").isValid());
  QCOMPARE(keep7.data(FolderModel::RawNameRole).toByteArray(), QByteArray("keep7"));
}

void TestFolderModel::failedListing_data() {
  QTest::addColumn<QByteArray>("relative");
  QTest::addColumn<QString>("message");
  QTest::newRow("missing") << QByteArray("nothing-here") << "The folder '%1' does not exist.";
  QTest::newRow("a file") << QByteArray("file") << "'%1' is not a folder.";
}

void TestFolderModel::failedListing() {
  QFETCH(QByteArray, relative);
  QFETCH(QString, message);
  TestTree t;
  t.File("file");
  CheckedModel m;
  QSignalSpy failed(&m, &FolderModel::loadFailed);
  QSignalSpy finished(&m, &FolderModel::loadFinished);
  m.SetFolder(TNamespace::FromPath(t.PathOf(relative)));
  QVERIFY_CONSISTENT(m);
  // Waits for this signal itself, since LoadFolder() returns true for a failed listing as well.
  QVERIFY(failed.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(failed.first().first().toString(), message.arg(QString::fromUtf8(t.PathOf(relative))));
  // A listing ends with one of the two signals, not with both.
  QCOMPARE(finished.size(), 0);
  QVERIFY(!m.IsLoading());
  QCOMPARE(m.rowCount(), 0);
  // The model is still usable.
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), QList<QByteArray>{"file"});
}

void TestFolderModel::folderVanishes() {
  TestTree t;
  t.Dir("sub");
  const QByteArray sub = t.PathOf("sub");
  // One check for both calls: if creat() fails, close(-1) fails too.
  QCOMPARE(::close(::creat((sub + "/x").constData(), 0644)), 0);
  CheckedModel m;
  QVERIFY(LoadFolder(m, sub));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), 1);
  QCOMPARE(::unlink((sub + "/x").constData()), 0);
  t.Remove("sub");
  QSignalSpy vanished(&m, &FolderModel::folderVanished);
  // "x" is named, but its folder is gone as well: the model reports that and drops its rows.
  m.ApplyChanges({"x"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(vanished.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), 0);
  m.Reload();
  QVERIFY_CONSISTENT(m);
  QVERIFY(vanished.wait());
  QVERIFY_CONSISTENT(m);
  // Once for the change and once for the reload, which also finds no folder.
  QCOMPARE(vanished.size(), 2);
}

void TestFolderModel::folderMadeAgainAtOnce() {
  TestTree t;
  t.Dir("sub");
  t.Dir("sub/inner");
  t.File("sub/inner/old");
  const QByteArray inner = t.PathOf("sub/inner");
  CheckedModel m;
  QVERIFY(LoadFolder(m, inner));
  QVERIFY_CONSISTENT(m);
  QSignalSpy vanished(&m, &FolderModel::folderVanished);
  // Deleted and made again, as build and checkout tools do: the notifier
  // says it is gone, but it is there, and it is listed anew.
  t.Remove("sub/inner/old");
  t.Remove("sub/inner");
  t.Dir("sub/inner");
  t.File("sub/inner/fresh");
  // Stands in for the notifier's word that the folder is gone. The model must look at the disk
  // before it believes it.
  m.VerifyFolder();
  QVERIFY_CONSISTENT(m);
  QTRY_COMPARE(RowNames(m), QList<QByteArray>{"fresh"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(!m.IsLoading());
  QCOMPARE(vanished.size(), 0);
  // Gone for good with its parent: the nearest folder above that exists.
  t.Remove("sub/inner/fresh");
  t.Remove("sub/inner");
  t.Remove("sub");
  m.VerifyFolder();
  QVERIFY_CONSISTENT(m);
  QVERIFY(vanished.wait());
  QVERIFY_CONSISTENT(m);
  // "sub" went too, so the first folder above that still exists is the temporary one; the signal
  // carries it as the place to go.
  QCOMPARE(vanished.first().first().value<TNamespace>(), TNamespace::FromPath(t.Path()));
  QCOMPARE(m.rowCount(), 0);
}

void TestFolderModel::entriesThatCannotBeLookedAt_data() {
  QTest::addColumn<bool>("injected");
  QTest::newRow("no execute permission") << false;
  // Root enters any folder; the same failure, injected, checks the message.
  QTest::newRow("looking at entries denied") << true;
}

void TestFolderModel::entriesThatCannotBeLookedAt() {
  QFETCH(bool, injected);
  // Root may enter the folder whatever its mode, so the chmod row would not fail as expected.
  if (!injected && ::geteuid() == 0) QSKIP("permissions do not apply to root");
  TestTree t;
  t.Dir("locked");
  t.File("locked/a");
  const QByteArray locked = t.PathOf("locked");
  // Undoes both ways of failing, also when a check returns early. It is declared after the tree
  // and so destroyed before it: the folder is open again when TestTree removes what is in it. The
  // injected failure would otherwise last into later tests.
  struct Restore {
    QByteArray path;
    ~Restore() {
      SetEntryStatFailureForTesting(0);
      ::chmod(path.constData(), 0755);
    }
  } restore{locked};
  if (injected) {
    SetEntryStatFailureForTesting(EACCES);
  } else {
    // 0444 lets the names be read, but without the execute bit no entry can be looked at.
    QCOMPARE(::chmod(locked.constData(), 0444), 0);
  }
  CheckedModel m;
  QSignalSpy failed(&m, &FolderModel::loadFailed);
  m.SetFolder(TNamespace::FromPath(locked));
  QVERIFY_CONSISTENT(m);
  QVERIFY(failed.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(failed.first().first().toString(),
           QStringLiteral("The items of the folder '%1' cannot be shown: permission denied (the "
                          "folder may be read but not entered).")
               .arg(QString::fromUtf8(locked)));
}

void TestFolderModel::pathsLongerThanPathMax() {
  TestTree t;
  const QByteArray level(250, 'd');
  QByteArray path = t.Path();
  int fd = ::open(t.Path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QVERIFY(fd >= 0);
  // Goes down by descriptors, so no call gets more than one name of 250 bytes. The 20 levels add
  // 20 * 251 = 5020 bytes to the path, more than the 4096 of PATH_MAX on Linux.
  for (int i = 0; i < 20; ++i) {
    QCOMPARE(::mkdirat(fd, level.constData(), 0755), 0);
    const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    QVERIFY(next >= 0);
    fd = next;
    path += '/' + level;
  }
  // Runs before the tree's own destructor, which passes whole paths and could not reach the lowest
  // levels. It closes the deepest folder and then removes everything from the top down by
  // descriptors.
  struct Cleanup {
    int fd;
    QByteArray top, first;
    ~Cleanup() {
      ::close(fd);
      const int topFd = ::open(top.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      RemoveAt(topFd, first.constData());
      ::close(topFd);
    }
  } cleanup{fd, t.Path(), level};
  QVERIFY(path.size() > PATH_MAX);
  CreateAt(fd, "deep.txt");
  CheckedModel m;
  QSignalSpy failed(&m, &FolderModel::loadFailed);
  QVERIFY(LoadFolder(m, path));
  QVERIFY_CONSISTENT(m);
  // LoadFolder() is also true after a failure, so the failure is looked for separately.
  QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
  QCOMPARE(RowNames(m), QList<QByteArray>{"deep.txt"});
  // Changes and renames reach the folder too.
  CreateAt(fd, "new.txt");
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  m.ApplyChanges({"new.txt"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"deep.txt", "new.txt"}));
  QString error;
  QVERIFY2(RenameAndWait(m, m.IndexOfName("new.txt"), QStringLiteral("renamed.txt"), &error),
           qPrintable(error));
  QVERIFY_CONSISTENT(m);
  // Asked through the descriptor, since the full path is too long for the call.
  QCOMPARE(::faccessat(fd, "renamed.txt", F_OK, 0), 0);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"deep.txt", "renamed.txt"}));
}

// F2 on a row of a folder still being listed: the listing may deliver the
// new name too, and the notifier names it again later; one row, always.
void TestFolderModel::renameWhileListing() {
  TestTree t;
  // Enough files for many batches, so that the rename can fall between the first of them and the
  // end of the listing.
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) t.File("f" + QByteArray::number(i));
  CheckedModel m;
  QSignalSpy first(&m, &FolderModel::firstBatch);
  m.SetFolder(TNamespace::FromPath(t.Path()));
  QVERIFY_CONSISTENT(m);
  QVERIFY(first.wait());
  QVERIFY_CONSISTENT(m);
  // Read before the rename, as row 0 may show another item afterwards.
  const QByteArray old = m.index(0, 0).data(FolderModel::RawNameRole).toByteArray();
  QString error;
  QVERIFY2(RenameAndWait(m, m.index(0, 0), QStringLiteral("renamed"), &error), qPrintable(error));
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  const auto count = [&](const QByteArray& name) { return RowNames(m).count(name); };
  // A second row for the new name would make 20001, and a lost one 19999.
  QCOMPARE(m.rowCount(), kFiles);
  QCOMPARE(count("renamed"), 1);
  QCOMPARE(count(old), 0);
  // The notifier's names for the rename change nothing.
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  // The old name has no file and no row any more, and the new one has both, so there is nothing
  // left to do.
  m.ApplyChanges({old, "renamed"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), kFiles);
  QCOMPARE(count("renamed"), 1);
}

void TestFolderModel::staleBatchesAreDropped() {
  TestTree big;
  for (int i = 0; i < 6000; ++i) big.File("big" + QByteArray::number(i));
  TestTree small;
  small.File("only");
  CheckedModel m;
  QSignalSpy finished(&m, &FolderModel::loadFinished);
  m.SetFolder(TNamespace::FromPath(big.Path()));
  QVERIFY_CONSISTENT(m);
  // Keep the GUI thread from running until the big folder's listing is done
  // and all its batches wait in the queue, so that they are delivered after
  // the switch.
  QVERIFY(WaitForJobs(std::chrono::seconds(30)));
  // Changes the folder while the first one's batches still wait to be delivered; from here on they
  // belong to a folder the model has left.
  m.SetFolder(TNamespace::FromPath(small.Path()));
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), QList<QByteArray>{"only"});
  // A round trip through the event queue delivers anything still queued.
  m.SetFolder(TNamespace::FromPath(small.Path()));
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), QList<QByteArray>{"only"});
  // One for each listing of the small folder; had the big one's end been let through, there would
  // be three.
  QCOMPARE(finished.size(), 2);
}

void TestFolderModel::batchedListingEndsSortedAndKeepsIndexes() {
  // More than the first batch holds: rows arrive in listing order, then the
  // worker's sorted rows replace them in one re-layout.
  constexpr int kFiles = 3000;
  TestTree t;
  // Made from the highest number down, so that the order of creation is not already the sorted
  // one.
  for (int i = kFiles - 1; i >= 0; --i) t.File("n" + QByteArray::number(i));
  CheckedModel m;
  QPersistentModelIndex early;
  QByteArray earlyName;
  connect(&m, &FolderModel::firstBatch, this, [&] {
    // The last row of the first batch, still in listing order. Its item nearly always has another
    // row once the sorted rows come in.
    early = m.index(m.rowCount() - 1, 0);
    earlyName = m.ItemRawName(early);
  });
  m.SetFolder(TNamespace::FromPath(t.Path()));
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QList<QByteArray> sorted;
  // By natural order the names sort by number, n2 before n10, so counting up gives the expected
  // rows.
  for (int i = 0; i < kFiles; ++i) sorted << "n" + QByteArray::number(i);
  QCOMPARE(RowNames(m), sorted);
  QVERIFY(early.isValid());
  // The re-layout replaced all the rows, yet the index must have been carried over to the new row
  // of the same item.
  QCOMPARE(m.ItemRawName(early), earlyName);
}

void TestFolderModel::hintAndDragData() {
  TestTree t;
  t.File("notes.txt", 2048, 1'600'000'000);
  t.File(kLatin1Name);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  const QModelIndex notes = m.IndexOfName("notes.txt");
  const QString hint = notes.data(FolderModel::HintRole).toString();
  QVERIFY(hint.startsWith(QStringLiteral("notes.txt\n")));
  QVERIFY(hint.contains(QStringLiteral("Type: plain text document")));
  // The hint writes sizes in another form than the size column, which shows "2 KB" for the same
  // 2048 bytes.
  QVERIFY(hint.contains(QStringLiteral("Size: 2.0 KB")));
  QVERIFY(hint.contains(QStringLiteral("Date Modified: ")));
  QCOMPARE(notes.data(Qt::ToolTipRole).toString(), hint);
  QCOMPARE(notes.data(FolderModel::ModifiedRole).toDateTime().toSecsSinceEpoch(), 1'600'000'000);

  // mimeData() returns a new object that belongs to the caller.
  std::unique_ptr<QMimeData> mime(m.mimeData({notes, m.IndexOfName(kLatin1Name)}));
  const QByteArray uris = mime->data(QStringLiteral("text/uri-list"));
  // The path is percent-encoded except for its slashes, and each address ends in CR LF, as the
  // text/uri-list format demands.
  QVERIFY(uris.contains("file://" + QUrl::toPercentEncoding(QString::fromUtf8(t.Path()), "/") +
                        "/notes.txt\r\n"));
  // The raw byte goes out as %E9 and not as the UTF-8 form of a letter, so that a receiver gets
  // the exact name.
  QVERIFY(uris.contains("/caf%E9.txt\r\n"));
}

// Big row vectors live in blocks of their own (huge pages where offered):
// growing across and beyond that size keeps every row, in both kinds of block.
void TestFolderModel::rowsKeepTheirContentAsTheyGrow_data() {
  QTest::addColumn<int>("first");  // rows reserved at first
  QTest::addColumn<int>("last");   // rows in the end
  // The number of rows that fit into 2 MiB; the data rows lie below, at and above it.
  const int huge = int((std::size_t(2) << 20) / sizeof(FolderItem));
  QTest::newRow("small") << 10 << 1000;
  QTest::newRow("small into big") << 1000 << huge + 1;
  // Everything is reserved at the start, so the rows fill the space without growing.
  QTest::newRow("exactly one big block") << huge << huge;
  // Starts above the limit and grows to three times its size, so rows are moved from one big block
  // to another.
  QTest::newRow("big into bigger") << huge + 1 << 3 * huge;
}

void TestFolderModel::rowsKeepTheirContentAsTheyGrow() {
  QFETCH(int, first);
  QFETCH(int, last);
  FolderRows rows;
  // Reserves only the first part: where `last` is greater, push_back() must find new space and
  // move the rows already there.
  rows.reserve(std::size_t(first));
  for (int i = 0; i < last; ++i) {
    FolderItem item;
    item.seq = quint32(i);
    // Both fields follow from the row number: row 5 holds 5 and 15. A row that was lost, swapped
    // or copied in part shows up.
    item.size = qint64(i) * 3;
    rows.push_back(item);
  }
  QCOMPARE(rows.size(), std::size_t(last));
  for (int i = 0; i < last; ++i) {
    if (rows[std::size_t(i)].seq != quint32(i) || rows[std::size_t(i)].size != qint64(i) * 3)
      QFAIL(qPrintable(QStringLiteral("row %1 lost its content").arg(i)));
  }
  FolderRows moved = std::move(rows);
  // Shrinking after the move may change the block once more; the last row must still be there.
  moved.shrink_to_fit();
  QCOMPARE(moved.back().seq, quint32(last - 1));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFolderModel)
#include "tst_foldermodel.moc"
