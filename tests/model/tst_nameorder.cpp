// The names' order in the C locale (code points, case folded, digits by
// value) and in German (the language's collation): comparisons, the sort of
// a large folder through its keys, the extension order and the type-ahead.
#include <QLocale>
#include <QTest>
#include <algorithm>

#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/NameOrder.h"
#include "platform/shell/model/FolderSort.h"

using Names = QList<QByteArray>;

class TestNameOrder : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { SetNameOrderLocale(QLocale::c()); }
  void order_data();
  void order();
  void notUtf8IsStillATotalOrder();
  void typeAhead();
};

void TestNameOrder::order_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<Names>("expected");
  // A leading space, a dot, digits, case and accents.
  QTest::newRow("C") << "C" << Names{" leading space", ".hidden", "2 apples", "10 apples",
                                     "Apfel",          "b",       "cafe",     "Café",
                                     "file 2",         "File 10", "zebra",    "Ärger"};
  QTest::newRow("de_DE") << "de_DE" << Names{" leading space", ".hidden", "2 apples", "10 apples",
                                             "Apfel",          "Ärger",   "b",        "cafe",
                                             "Café",           "file 2",  "File 10",  "zebra"};
  // French: accents after the letters, compared from the front of the word.
  QTest::newRow("fr_FR") << "fr_FR"
                         << Names{"cote", "Coté", "côte", "côté", "Élan", "file 9", "file 10"};
}

void TestNameOrder::order() {
  QFETCH(QString, locale);
  QFETCH(Names, expected);
  SetNameOrderLocale(QLocale(locale));
  QCOMPARE(NameOrderLocaleName(), locale);
  Names shuffled = expected;
  std::reverse(shuffled.begin(), shuffled.end());
  std::stable_sort(shuffled.begin(), shuffled.end(),
                   [](const QByteArray& a, const QByteArray& b) { return CompareNames(a, b) < 0; });
  QCOMPARE(shuffled, expected);

  // A folder large enough to be sorted by keys: every name ten times in
  // other cases and with other numbers, files after folders.
  std::vector<QByteArray> names;
  for (int copy = 0; copy < 10; ++copy) {
    for (const QByteArray& n : expected) {
      names.push_back(copy % 2 ? n.toUpper() : n + ' ' + QByteArray::number(copy));
    }
  }
  FolderRows items(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    items[i].name = names[i].constData();
    items[i].nameLen = quint16(names[i].size());
    items[i].seq = quint32(names.size() - i);
    items[i].flags = i % 3 == 0 ? FolderItem::IsDir : 0;
  }
  for (const TSortDirection dir : {sdAscending, sdDescending}) {
    for (const TFileSort fileSort : {fsFileType, fsFileExtension}) {
      for (const int column : {0, 2}) {
        const SortKey key{column, dir, fileSort};
        const std::vector<quint32> order = SortedOrder(items, key, nullptr);
        QCOMPARE(order.size(), items.size());
        const ItemComparator cmp(key, nullptr);
        for (size_t k = 1; k < order.size(); ++k) {
          QVERIFY2(!cmp(items[order[k]], items[order[k - 1]]),
                   names[order[k]] + " before " + names[order[k - 1]]);
        }
      }
    }
  }

  // Extensions follow the names' order.
  for (qsizetype i = 1; i < expected.size(); ++i) {
    QVERIFY(CompareExtensions(expected[i - 1], expected[i]) < 0);
  }
}

void TestNameOrder::notUtf8IsStillATotalOrder() {
  for (const char* locale : {"C", "de_DE"}) {
    SetNameOrderLocale(QLocale(locale));
    const Names names{"caf\xe9", "caf\xe8", "cafe", "caf\xc3\xa9", "\xff", "\xfe", "a\xff", "A"};
    for (const QByteArray& a : names) {
      for (const QByteArray& b : names) {
        const int ab = CompareNames(a, b), ba = CompareNames(b, a);
        QCOMPARE(ab<0, ba> 0);
        // Distinct bytes never tie unless they differ only in case.
        if (a != b && a.toLower() != b.toLower()) QVERIFY2(ab != 0, a + " ties " + b);
      }
    }
  }
}

void TestNameOrder::typeAhead() {
  SetNameOrderLocale(QLocale("de_DE"));
  QVERIFY(NameStartsWith(u"Ärger.txt", u"är"));
  QVERIFY(NameStartsWith(u"File 10", u"file"));
  QVERIFY(!NameStartsWith(u"Ärger.txt", u"ar"));
  QVERIFY(!NameStartsWith(u"a", u"ab"));
  SetNameOrderLocale(QLocale::c());
  QVERIFY(NameStartsWith(u"File 10", u"fILE 1"));
  QVERIFY(!NameStartsWith(u"File 10", u"file 2"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNameOrder)
#include "tst_nameorder.moc"
