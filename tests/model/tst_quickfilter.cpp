// The quick filter: which names a text lets through, and a folder model
// that shows only those across listings, reloads, the notifier's changes,
// hidden items and folders big enough to be filtered on a worker; the
// pane's filter that a folder change clears unless it is pinned.
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/NameFilter.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/model/PaneFilter.h"

namespace {

// Plain text that ignores case is the default. Wildcards such as *.jpg belong to the Text syntax
// as well and need no flag.
NameFilterPtr Filter(const QString& text, bool regex = false, bool caseSensitive = false) {
  return std::make_shared<const NameFilter>(NameFilter::Options{
      text, regex ? NameFilter::Syntax::RegularExpression : NameFilter::Syntax::Text,
      caseSensitive});
}

// Waits until the rows follow the filter set last.
bool WaitForFilter(FolderModel& m) {
  // Returns at once if no filtering is under way, as with a small folder. Otherwise it runs the
  // event loop for up to ten seconds, which lets a worker's result reach the model.
  return QTest::qWaitFor([&] { return !m.IsFiltering(); }, 10000);
}

}  // namespace

// Goes from the filter alone, to a folder model that uses it, to the pane's filter over both. Each
// model test makes its own folder and compares the shown rows, the count kept out and the model's
// own consistency. The model may filter, list and sort after a call returns, so the tests wait for
// these before they compare.
class TestQuickFilter : public QObject {
  Q_OBJECT
 private slots:
  void patterns_data();
  void patterns();
  void invalidExpressionLetsAllThrough();
  void modelShowsWhatPasses_data();
  void modelShowsWhatPasses();
  void keptAcrossChanges_data();
  void keptAcrossChanges();
  void keptAcrossReload();
  void withHiddenItems();
  void bigFolderOnAWorker();
  void setWhileListing();
  void bigReload_data();
  void bigReload();
  void paneFilterFollowsFolders_data();
  void paneFilterFollowsFolders();
};

// Three ways to match: plain text is found anywhere in the name, a text with * or ? must cover the
// whole name, and a regular expression is found anywhere unless it is anchored.
void TestQuickFilter::patterns_data() {
  QTest::addColumn<QByteArray>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("regex");
  QTest::addColumn<bool>("caseSensitive");
  QTest::addColumn<bool>("matches");
  QTest::newRow("substring") << QByteArray("Holiday report.txt") << "report" << false << false
                             << true;
  QTest::newRow("substring, other case")
      << QByteArray("Holiday REPORT.txt") << "rEpOrT" << false << false << true;
  QTest::newRow("substring, case asked")
      << QByteArray("Holiday REPORT.txt") << "report" << false << true << false;
  QTest::newRow("substring, case asked, same")
      << QByteArray("report") << "report" << false << true << true;
  QTest::newRow("substring absent")
      << QByteArray("notes.txt") << "report" << false << false << false;
  // Three characters against a name of one: the search must give up and not read beyond the name.
  QTest::newRow("longer than the name") << QByteArray("a") << "abc" << false << false << false;
  QTest::newRow("wildcard, whole name")
      << QByteArray("photo.JPG") << "*.jpg" << false << false << true;
  // The name contains .jpg but goes on after it. A wildcard has to reach the end of the name, so
  // this is no match.
  QTest::newRow("wildcard, not the end")
      << QByteArray("photo.jpg.txt") << "*.jpg" << false << false << false;
  QTest::newRow("wildcard ?") << QByteArray("img_7.png") << "img_?.png" << false << false << true;
  QTest::newRow("wildcard ? is one")
      << QByteArray("img_17.png") << "img_?.png" << false << false << false;
  QTest::newRow("wildcard in the middle")
      << QByteArray("a-long-b") << "a*b" << false << false << true;
  // With * taking nothing, “ab” fits and then d meets c. The match must go back and let * take
  // “abc”, after which “abd” fits to the end.
  QTest::newRow("wildcard backtracks") << QByteArray("abcabd") << "*abd" << false << false << true;
  QTest::newRow("wildcard, case asked")
      << QByteArray("photo.JPG") << "*.jpg" << false << true << false;
  QTest::newRow("regex") << QByteArray("IMG_2024.jpg") << "^img_\\d{4}\\." << true << false << true;
  QTest::newRow("regex, case asked")
      << QByteArray("IMG_2024.jpg") << "^img_\\d{4}\\." << true << true << false;
  QTest::newRow("regex, anywhere") << QByteArray("a report b") << "rep.rt" << true << false << true;
  QTest::newRow("regex, no match") << QByteArray("notes") << "^x" << true << false << false;
  // É takes two bytes in UTF-8, so case must be folded by character; folding ASCII bytes alone
  // would miss this.
  QTest::newRow("non-ASCII, other case")
      << QByteArray("ÉTÉ.txt") << "été" << false << false << true;
  QTest::newRow("non-ASCII wildcard")
      << QByteArray("Straße.odt") << "stra*.ODT" << false << false << true;
  // Accents count: e and é are different letters, even when case is ignored.
  QTest::newRow("non-ASCII text, ASCII name")
      << QByteArray("ete.txt") << "été" << false << false << false;
  // A name that is not valid UTF-8 matches by what the pane shows of it.
  QTest::newRow("invalid UTF-8, its valid part")
      << QByteArray("caf\xE9-menu.txt") << "menu" << false << false << true;
  // The stray byte is shown as one character, so a single ? covers it.
  QTest::newRow("invalid UTF-8, wildcard")
      << QByteArray("caf\xE9.txt") << "caf?.txt" << false << false << true;
  // 0xE9 is é in Latin-1, but here it is not valid UTF-8, so the name must not be taken for
  // “café”.
  QTest::newRow("invalid UTF-8 is no é")
      << QByteArray("caf\xE9.txt") << "café" << false << false << false;
  // Hidden characters show as escapes, and the escape is what matches.
  QTest::newRow("control character, by its escape")
      << QByteArray("two\nlines") << "\\u000a" << false << false << true;
  // An empty text keeps nothing out.
  QTest::newRow("empty text") << QByteArray("anything") << "" << false << false << true;
}

void TestQuickFilter::patterns() {
  QFETCH(QByteArray, name);
  QFETCH(QString, text);
  QFETCH(bool, regex);
  QFETCH(bool, caseSensitive);
  QFETCH(bool, matches);
  QCOMPARE(Filter(text, regex, caseSensitive)->Matches(name), matches);
}

void TestQuickFilter::invalidExpressionLetsAllThrough() {
  // The group is never closed, so the expression cannot be compiled.
  const NameFilterPtr f = Filter("a(b", true);
  QVERIFY(!f->IsValid());
  QVERIFY(!f->ErrorString().isEmpty());
  TestTree t;
  for (const char* n : {"ab", "cd"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  // A working filter first takes “cd” out. Only then does its return show that the invalid filter
  // replaced the old one and was not just ignored.
  m.SetNameFilter(Filter("a"));
  // Compared without a wait: two names are filtered within the call itself.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"ab"}));
  m.SetNameFilter(f);
  QVERIFY(WaitForFilter(m));
  QCOMPARE(RowNames(m), (QList<QByteArray>{"ab", "cd"}));
  QCOMPARE(m.FilteredOut(), 0);
  QVERIFY_CONSISTENT(m);
}

void TestQuickFilter::modelShowsWhatPasses_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("regex");
  QTest::addColumn<QList<QByteArray>>("rows");
  QTest::newRow("substring") << "an" << false
                             << QList<QByteArray>{"Banana.txt", "mango.jpg", "orange.JPG"};
  QTest::newRow("wildcard") << "*.jpg" << false << QList<QByteArray>{"mango.jpg", "orange.JPG"};
  // Case is ignored in expressions too, so b also finds Banana.txt.
  QTest::newRow("regex") << "^[bm]" << true << QList<QByteArray>{"Banana.txt", "mango.jpg"};
  QTest::newRow("none pass") << "zzz" << false << QList<QByteArray>{};
  QTest::newRow("folders too") << "dir" << false << QList<QByteArray>{"dir"};
}

void TestQuickFilter::modelShowsWhatPasses() {
  QFETCH(QString, text);
  QFETCH(bool, regex);
  QFETCH(QList<QByteArray>, rows);
  TestTree t;
  t.Dir("dir");
  for (const char* n : {"apple.png", "Banana.txt", "mango.jpg", "orange.JPG"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  // Selected items that stay keep their selection; the others leave it.
  QItemSelectionModel selection(&m);
  // One item that several of the filters let through and one that all of them keep out.
  selection.select(m.IndexOfName("mango.jpg"), QItemSelectionModel::Select);
  selection.select(m.IndexOfName("apple.png"), QItemSelectionModel::Select);
  m.SetNameFilter(Filter(text, regex));
  QVERIFY(WaitForFilter(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), rows);
  // One folder and four files make 5 items. “an” lets three through, so two are kept out.
  QCOMPARE(m.FilteredOut(), 5 - rows.size());
  // Where the filter takes mango.jpg out, its name has no row, and an invalid index is never
  // selected.
  QCOMPARE(selection.isSelected(m.IndexOfName("mango.jpg")), rows.contains("mango.jpg"));
  // No filter: every item back in its place, without a listing.
  const quint64 listings = FolderModel::ListingsStarted();
  // The listing count is taken just before. If it is the same afterwards, the rows came back from
  // what the model had kept and not from the disk.
  m.SetNameFilter(nullptr);
  QVERIFY(WaitForFilter(m));
  QVERIFY_CONSISTENT(m);
  // Folders come first, then names without regard to case: by bytes, Banana.txt would stand before
  // apple.png.
  QCOMPARE(RowNames(m),
           (QList<QByteArray>{"dir", "apple.png", "Banana.txt", "mango.jpg", "orange.JPG"}));
  QCOMPARE(m.FilteredOut(), 0);
  QCOMPARE(FolderModel::ListingsStarted(), listings);
}

// Each row either makes or removes one file. The folder starts with two files shown and two kept
// out, so the count kept out goes from 2 to 3, to 1, or stays.
void TestQuickFilter::keptAcrossChanges_data() {
  QTest::addColumn<QByteArray>("make");    // a file made
  QTest::addColumn<QByteArray>("remove");  // a file removed
  QTest::addColumn<QList<QByteArray>>("rows");
  QTest::addColumn<int>("filteredOut");
  QTest::newRow("a passing file made")
      << QByteArray("c.jpg") << QByteArray() << QList<QByteArray>{"a.jpg", "b.jpg", "c.jpg"} << 2;
  QTest::newRow("a file kept out made")
      << QByteArray("c.txt") << QByteArray() << QList<QByteArray>{"a.jpg", "b.jpg"} << 3;
  QTest::newRow("a shown file removed")
      << QByteArray() << QByteArray("a.jpg") << QList<QByteArray>{"b.jpg"} << 2;
  QTest::newRow("a file kept out removed")
      << QByteArray() << QByteArray("x.txt") << QList<QByteArray>{"a.jpg", "b.jpg"} << 1;
}

void TestQuickFilter::keptAcrossChanges() {
  QFETCH(QByteArray, make);
  QFETCH(QByteArray, remove);
  QFETCH(QList<QByteArray>, rows);
  QFETCH(int, filteredOut);
  TestTree t;
  for (const char* n : {"a.jpg", "b.jpg", "x.txt", "y.txt"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  m.SetNameFilter(Filter("*.jpg"));
  QVERIFY(WaitForFilter(m));
  if (!make.isEmpty()) t.File(make);
  if (!remove.isEmpty()) t.Remove(remove);
  // Made before ApplyChanges, so that the signal cannot slip by.
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  // The call is the same for a file made and a file removed: it names what changed, and the model
  // has to find out which it was.
  m.ApplyChanges({make.isEmpty() ? remove : make});
  QVERIFY(applied.wait());
  // The new row may be put in its place only after the changes are applied.
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), rows);
  QCOMPARE(m.FilteredOut(), filteredOut);
  // A file kept out that changes so that it passes comes in: renamed.
  QVERIFY(::rename(t.PathOf("y.txt").constData(), t.PathOf("y.jpg").constData()) == 0);
  // A rename is reported as two names, the old one now gone and the new one there. y.txt leaves
  // the count kept out and y.jpg is shown, so in the first data row the count goes from 2 to 1.
  m.ApplyChanges({"y.txt", "y.jpg"});
  // wait() asks for a further signal, so the one from the first change does not satisfy it.
  QVERIFY(applied.wait());
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IndexOfName("y.jpg").isValid());
  QCOMPARE(m.FilteredOut(), filteredOut - 1);
}

void TestQuickFilter::keptAcrossReload() {
  TestTree t;
  for (const char* n : {"a.jpg", "b.txt", "c.jpg"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  m.SetNameFilter(Filter("*.jpg"));
  QVERIFY(WaitForFilter(m));
  // A reload must keep the rows that are still there: this index has to point to c.jpg afterwards,
  // although other files came and went.
  const QPersistentModelIndex c = m.IndexOfName("c.jpg");
  t.File("d.jpg");
  t.File("e.txt");
  t.Remove("b.txt");
  m.Reload();
  QVERIFY(WaitForLoad(m));
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"a.jpg", "c.jpg", "d.jpg"}));
  // Only e.txt: b.txt was kept out before the reload and must not be counted once it is gone.
  QCOMPARE(m.FilteredOut(), 1);
  QCOMPARE(m.ItemRawName(c), QByteArray("c.jpg"));
  // The folder listed again from nothing shown (every row kept out).
  m.SetNameFilter(Filter("nothing"));
  QVERIFY(WaitForFilter(m));
  QCOMPARE(m.rowCount(), 0);
  m.Reload();
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), 0);
  // a.jpg, c.jpg, d.jpg and e.txt: the reload has to count items even though no row was shown to
  // compare with.
  QCOMPARE(m.FilteredOut(), 4);
  m.SetNameFilter(nullptr);
  QVERIFY(WaitForFilter(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"a.jpg", "c.jpg", "d.jpg", "e.txt"}));
}

void TestQuickFilter::withHiddenItems() {
  TestTree t;
  for (const char* n : {".a.jpg", ".b.txt", "c.jpg", "d.txt"}) t.File(n);
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  m.SetNameFilter(Filter("*.txt"));
  QVERIFY(WaitForFilter(m));
  QCOMPARE(RowNames(m), (QList<QByteArray>{".b.txt", "d.txt"}));
  // Hidden items go apart, those kept out by the filter too.
  m.SetShowHidden(false);
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"d.txt"}));
  // An item counts in one place only. Both dot files are apart, including .a.jpg, which the filter
  // had kept out; c.jpg alone is left as filtered out, and d.txt is shown, 4 in all.
  QCOMPARE(m.HiddenApart(), 2);
  QCOMPARE(m.FilteredOut(), 1);
  m.SetNameFilter(nullptr);
  QVERIFY(WaitForFilter(m));
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  // Taking the filter off does not bring hidden items back: the two settings are independent.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"c.jpg", "d.txt"}));
  // Shown again, they pass through the filter as they come.
  m.SetNameFilter(Filter("*.jpg"));
  QVERIFY(WaitForFilter(m));
  // .a.jpg passes and gets a row, while .b.txt goes from apart to filtered out.
  m.SetShowHidden(true);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{".a.jpg", "c.jpg"}));
}

void TestQuickFilter::bigFolderOnAWorker() {
  TestTree t;
  constexpr int kFiles = 6000;  // past what is filtered at once
  // Every third number gets .jpg: 2000 files that pass and 4000 that do not.
  for (int i = 0; i < kFiles; ++i) t.File(QByteArray::number(i) + (i % 3 == 0 ? ".jpg" : ".txt"));
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QTRY_VERIFY(!m.IsSorting());
  QItemSelectionModel selection(&m);
  // 300 divides by 3, so this row passes the first filter and must stay current through the
  // change.
  const QPersistentModelIndex kept = m.IndexOfName("300.jpg");
  selection.setCurrentIndex(kept, QItemSelectionModel::Select);
  m.SetNameFilter(Filter("*.jpg"));
  // No event loop has run since the call, so the result cannot be in yet: the filter is pending
  // and the old rows still stand.
  QVERIFY(m.IsFiltering());
  QCOMPARE(m.rowCount(), kFiles);  // the rows change when the worker is done
  // It is early enough to spy only now, as the result is taken in when wait() runs the event loop.
  QSignalSpy applied(&m, &FolderModel::filterApplied);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), kFiles / 3);
  QCOMPARE(m.FilteredOut(), kFiles - kFiles / 3);
  QCOMPARE(selection.currentIndex(), QModelIndex(kept));
  QCOMPARE(m.ItemRawName(kept), QByteArray("300.jpg"));
  // Typed on before the first is done: only the last counts.
  m.SetNameFilter(Filter("1"));
  // Set with no events in between, so the work for “1” may still be running. If its result were
  // shown, names such as 1.txt would fail the check below.
  m.SetNameFilter(Filter("12"));
  QVERIFY(WaitForFilter(m));
  QVERIFY_CONSISTENT(m);
  for (const QByteArray& n : RowNames(m)) QVERIFY2(n.contains("12"), n.constData());
  // Back to all, in order.
  m.SetNameFilter(nullptr);
  QVERIFY(WaitForFilter(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), kFiles);
  // A row the filter took out is gone from the selection for good.
  QVERIFY(!kept.isValid());
  QVERIFY(m.IndexOfName("300.jpg").isValid());
}

void TestQuickFilter::setWhileListing() {
  TestTree t;
  for (int i = 0; i < 5000; ++i) t.File(QByteArray::number(i) + (i % 2 ? ".a" : ".b"));
  CheckedModel m;
  // The filter is set right after the listing starts, before the event loop can deliver any of it,
  // so it must hold for rows that are still to come.
  m.SetFolder(TNamespace::FromPath(t.Path()));
  m.SetNameFilter(Filter("*.a"));
  // The load comes first: before it is done the model might not be filtering simply because it has
  // no rows.
  QVERIFY(WaitForLoad(m));
  QVERIFY(WaitForFilter(m));
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), 2500);
  QCOMPARE(m.FilteredOut(), 2500);
}

void TestQuickFilter::bigReload_data() {
  // A big listing's names are matched on its worker, for the filter it
  // started under; another filter set meanwhile is matched afresh.
  QTest::addColumn<bool>("changedMeanwhile");
  QTest::newRow("the same filter") << false;
  QTest::newRow("another filter set during the reload") << true;
}

void TestQuickFilter::bigReload() {
  QFETCH(bool, changedMeanwhile);
  TestTree t;
  // Numbers that divide by 4 get .jpg: 1500 of the 6000.
  for (int i = 0; i < 6000; ++i) t.File(QByteArray::number(i) + (i % 4 ? ".txt" : ".jpg"));
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  m.SetNameFilter(Filter("\\.jpg$", true));
  QVERIFY(WaitForFilter(m));
  QCOMPARE(m.rowCount(), 1500);
  t.File("new.jpg");
  t.File("new.txt");
  m.Reload();
  // Set before the event loop can take in the reload, so what the listing matched for the old
  // filter must not be used.
  if (changedMeanwhile) m.SetNameFilter(Filter("^1\\d*\\.txt$", true));
  QVERIFY(WaitForLoad(m));
  QVERIFY(WaitForFilter(m));
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  int expected = 0;
  for (int i = 0; i < 6000; ++i) {
    const QByteArray n = QByteArray::number(i);
    // With the filter changed, the numbers that begin with 1 and do not divide by 4 count: 1111
    // begin with 1, 277 of them divide by 4, which leaves 834.
    expected += changedMeanwhile ? (i % 4 && n.startsWith('1')) : (i % 4 == 0);
  }
  // new.txt adds nothing in either case, as it neither ends in .jpg nor begins with 1.
  if (!changedMeanwhile) ++expected;  // new.jpg
  QCOMPARE(m.rowCount(), expected);
  // 6000 files and the two new ones. No item may be lost or counted twice, whichever filter was in
  // force when the listing ran.
  QCOMPARE(m.rowCount() + m.FilteredOut(), 6002);
}

void TestQuickFilter::paneFilterFollowsFolders_data() {
  QTest::addColumn<bool>("pinned");
  QTest::newRow("cleared at another folder") << false;
  QTest::newRow("pinned, kept") << true;
}

void TestQuickFilter::paneFilterFollowsFolders() {
  QFETCH(bool, pinned);
  // Both folders start with the same names, so a difference in the rows after the change comes
  // from the filter.
  TestTree one, two;
  for (const char* n : {"a.jpg", "b.txt"}) {
    one.File(n);
    two.File(n);
  }
  PaneController pane;
  PaneFilter filter(&pane);
  pane.BrowseTo(TNamespace::FromPath(one.Path()));
  pane.SetActive(true);
  QVERIFY(WaitForLoad(*pane.Model()));
  filter.SetPinned(pinned);
  filter.SetText("*.jpg");
  QVERIFY(filter.IsActive());
  QCOMPARE(filter.CountText(), QStringLiteral("1 of 2 shown"));
  // A refresh keeps it.
  pane.Refresh();
  QVERIFY(WaitForLoad(*pane.Model()));
  QCOMPARE(filter.Text(), QStringLiteral("*.jpg"));
  QCOMPARE(RowNames(*pane.Model()), (QList<QByteArray>{"a.jpg"}));
  // The notifier's changes keep it.
  two.File("ignored");
  one.File("c.jpg");
  one.File("d.txt");
  // The report is built by hand and given straight to the pane, so that this step does not depend
  // on when the kernel's own report comes.
  TKernelChangeBatch batch;
  batch.rawFolder = one.Path();
  batch.names = {"c.jpg", "d.txt"};
  QSignalSpy applied(pane.Model(), &FolderModel::changesApplied);
  pane.KernelChangesNotified(batch);
  QTRY_VERIFY(pane.Model()->IndexOfName("c.jpg").isValid());
  // c.jpg joins a.jpg, while d.txt is counted only in the total.
  QCOMPARE(filter.CountText(), QStringLiteral("2 of 4 shown"));
  // Another folder: cleared unless pinned.
  pane.BrowseTo(TNamespace::FromPath(two.Path()));
  QVERIFY(WaitForLoad(*pane.Model()));
  QTRY_VERIFY(!pane.Model()->IsFiltering());
  QCOMPARE(filter.IsActive(), pinned);
  // Pinned, the filter is applied to the new folder's three files and lets one through. Cleared,
  // all three show.
  const QList<QByteArray> expected =
      pinned ? QList<QByteArray>{"a.jpg"} : QList<QByteArray>{"a.jpg", "b.txt", "ignored"};
  QCOMPARE(RowNames(*pane.Model()), expected);
  // The thousands separator comes from the locale, so it is fixed here to get “2,991” on any
  // machine. The earlier counts are too small to have one.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
  QCOMPARE(PaneFilter::CountText(12, 2991), QStringLiteral("12 of 2,991 shown"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestQuickFilter)
#include "tst_quickfilter.moc"
