// The rules of a batch rename, without any widget or disk: the new names
// they make from the selected names, and the preview's verdict on them
// before anything is renamed.
#include <QTest>

#include "platform/shell/model/BatchRename.h"

// Feeds BatchRename with hand-written names and rules and compares what it makes of them: the new
// names, a verdict for each row, and the list of renames it hands out. Items turns the names of a
// table row into a selection and NamesOf gives the set of names already in the folder; both go to
// the constructor, then SetRules works out the rows that Rows, CanApply and Renames report on. The
// two table-driven tests take their columns from the function of the same name ending in _data.
// The metatype declarations let the two enums be such columns.
Q_DECLARE_METATYPE(BatchRenameRules::Case)
Q_DECLARE_METATYPE(BatchRenameRules::Extension)

namespace {

using Case = BatchRenameRules::Case;
using Ext = BatchRenameRules::Extension;

// The date every item was modified, in local time.
const QDateTime kModified(QDate(2024, 7, 14), QTime(10, 30, 5));

// Keeps the order given, since {n} counts along it, and gives every item the same time so that
// {date} has one known value.
QList<BatchRenameItem> Items(const QByteArrayList& names) {
  QList<BatchRenameItem> items;
  // A trailing slash marks a folder.
  for (QByteArray n : names) {
    const bool folder = n.endsWith('/');
    // Chops the loop's own copy: "my.photos/" becomes the folder "my.photos", and the caller's
    // list stays as it was.
    if (folder) n.chop(1);
    items.append({n, folder, kModified});
  }
  return items;
}

// The selected items' present names belong in the set too, because they stand in the folder until
// they are renamed. A name in both lists is held once.
QSet<QByteArray> NamesOf(const QList<BatchRenameItem>& items, const QByteArrayList& others) {
  QSet<QByteArray> names(others.begin(), others.end());
  for (const BatchRenameItem& i : items) names.insert(i.name);
  return names;
}

// One letter per row: U unchanged, R ready, I invalid, D duplicate, T taken.
QString Verdicts(const BatchRename& rename) {
  QString out;
  // The status is used as an index into the letters, so their order has to follow the values of
  // the row's status enum. An enumerator added or moved there needs the same change here.
  for (const BatchRenameRow& row : rename.Rows()) out += QStringLiteral("URIDT")[row.status];
  return out;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared, and calls a test once for each
// row of its _data function. A slot without one runs once.
class TestRenameRules : public QObject {
  Q_OBJECT
 private slots:
  void newNames_data();
  void newNames();
  void previewMarksWhatStandsInTheWay_data();
  void previewMarksWhatStandsInTheWay();
  void renamesGoToTheEngineWithTheirFolder();
};

// The values of a row are streamed in the order of the columns below, and each must have its
// column's type. A bare string literal arrives as a QString, which is why the byte names are
// wrapped in QByteArrayList.
void TestRenameRules::newNames_data() {
  QTest::addColumn<QByteArrayList>("names");
  QTest::addColumn<QString>("find");
  QTest::addColumn<QString>("replace");
  QTest::addColumn<bool>("regex");
  QTest::addColumn<bool>("matchCase");
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QList<int>>("counter");  // start, step, digits
  QTest::addColumn<Case>("nameCase");
  QTest::addColumn<Ext>("extension");
  QTest::addColumn<QString>("newExtension");
  QTest::addColumn<QByteArrayList>("expected");
  const QString name = QStringLiteral("{name}");
  // Start 1, step 1, one digit. It has no effect in rows whose pattern lacks {n}.
  const QList<int> plain{1, 1, 1};

  QTest::newRow("replace") << QByteArrayList{"IMG_0001.jpg", "IMG_0002.jpg"} << "IMG_"
                           << "Photo " << false << true << name << plain << Case::Keep << Ext::Keep
                           << "" << QByteArrayList{"Photo 0001.jpg", "Photo 0002.jpg"};
  QTest::newRow("replace every one") << QByteArrayList{"a-b-c.txt"} << "-"
                                     << "_" << false << true << name << plain << Case::Keep
                                     << Ext::Keep << "" << QByteArrayList{"a_b_c.txt"};
  // The text sought stands both before and after the dot; only the part before it may change.
  QTest::newRow("replace leaves the extension")
      << QByteArrayList{"jpg.jpg"} << "jpg"
      << "png" << false << true << name << plain << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"png.jpg"};
  // An empty replacement cuts the match out: IMG_1.JPG loses "IMG_" although "img_" was asked for,
  // and its extension keeps its capitals.
  QTest::newRow("replace ignoring case") << QByteArrayList{"IMG_1.JPG", "img_2.jpg"} << "img_"
                                         << "" << false << false << name << plain << Case::Keep
                                         << Ext::Keep << "" << QByteArrayList{"1.JPG", "2.jpg"};
  QTest::newRow("replace matching case") << QByteArrayList{"IMG_1.JPG", "img_2.jpg"} << "img_"
                                         << "" << false << true << name << plain << Case::Keep
                                         << Ext::Keep << "" << QByteArrayList{"IMG_1.JPG", "2.jpg"};
  // Groups can be written \1 or $1. The four captured here are 2024, 07, 14 and 1030, giving
  // "2024-07-14 1030".
  QTest::newRow("expression with groups")
      << QByteArrayList{"IMG_20240714_1030.jpg"} << R"(IMG_(\d{4})(\d{2})(\d{2})_(\d+))"
      << R"(\1-\2-\3 $4)" << true << true << name << plain << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"2024-07-14 1030.jpg"};
  QTest::newRow("expression, whole match and escapes")
      << QByteArrayList{"a12b3.txt"} << R"(\d+)"
      << R"([\0]$$\\)" << true << true << name << plain << Case::Keep << Ext::Keep << ""
      << QByteArrayList{R"(a[12]$\b[3]$\.txt)"};
  // Only the matching ignores case; the captured A goes into the new name as it was.
  QTest::newRow("expression ignoring case")
      << QByteArrayList{"Scan-A.png"} << "^scan-(.)"
      << "page \\1" << true << false << name << plain << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"page A.png"};
  // The numbers follow the order of the list and not the digits in the old names, so IMG_7 comes
  // first and gets 001.
  QTest::newRow("counter with zeros")
      << QByteArrayList{"IMG_7.jpg", "IMG_3.jpg", "IMG_9.jpg"} << ""
      << "" << false << true << "Holiday {n}" << QList<int>{1, 1, 3} << Case::Keep << Ext::Keep
      << "" << QByteArrayList{"Holiday 001.jpg", "Holiday 002.jpg", "Holiday 003.jpg"};
  // Item i, counted from 0, gets start + i * step: 10, 15, 20.
  QTest::newRow("counter start and step")
      << QByteArrayList{"a", "b", "c"} << ""
      << "" << false << true << "{n} {name}" << QList<int>{10, 5, 2} << Case::Keep << Ext::Keep
      << "" << QByteArrayList{"10 a", "15 b", "20 c"};
  // The minus sign is not one of the two digits: 0 gives 00 and -1 gives -01.
  QTest::newRow("counter going down past zero")
      << QByteArrayList{"a", "b"} << ""
      << "" << false << true << "{name}{n}" << QList<int>{0, -1, 2} << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"a00", "b-01"};
  QTest::newRow("unknown field stays") << QByteArrayList{"a.txt"} << ""
                                       << "" << false << true << "{name} {x}" << plain << Case::Keep
                                       << Ext::Keep << "" << QByteArrayList{"a {x}.txt"};
  // The date comes from kModified, written in the yyyyMMdd format that newNames sets.
  QTest::newRow("date") << QByteArrayList{"IMG.jpg"} << ""
                        << "" << false << true << "{date} {name}" << plain << Case::Keep
                        << Ext::Keep << "" << QByteArrayList{"20240714 IMG.jpg"};
  QTest::newRow("lower case") << QByteArrayList{"My PHOTO.JPG"} << ""
                              << "" << false << true << name << plain << Case::Lower << Ext::Keep
                              << "" << QByteArrayList{"my photo.JPG"};
  QTest::newRow("upper case") << QByteArrayList{"my photo.jpg"} << ""
                              << "" << false << true << name << plain << Case::Upper << Ext::Keep
                              << "" << QByteArrayList{"MY PHOTO.jpg"};
  // A letter after a space or an underscore starts a word, and the rest of HOLIDAY is lowered. An
  // apostrophe or a digit starts none, so it is neither Don'T nor 2Nd.
  QTest::newRow("title case") << QByteArrayList{"my HOLIDAY_photo don't 2nd.jpg"} << ""
                              << "" << false << true << name << plain << Case::Title << Ext::Keep
                              << "" << QByteArrayList{"My Holiday_Photo Don't 2nd.jpg"};
  QTest::newRow("extension lower") << QByteArrayList{"A.JPG"} << ""
                                   << "" << false << true << name << plain << Case::Keep
                                   << Ext::Lower << "" << QByteArrayList{"A.jpg"};
  QTest::newRow("extension upper") << QByteArrayList{"a.jpg"} << ""
                                   << "" << false << true << name << plain << Case::Keep
                                   << Ext::Upper << "" << QByteArrayList{"a.JPG"};
  // The new extension may be typed with its dot, as here, or without it, as in the next row;
  // either way the name gets one dot.
  QTest::newRow("extension changed") << QByteArrayList{"a.jpeg", "b.JPEG"} << ""
                                     << "" << false << true << name << plain << Case::Keep
                                     << Ext::Change << ".jpg" << QByteArrayList{"a.jpg", "b.jpg"};
  QTest::newRow("extension given to a file without one")
      << QByteArrayList{"README"} << ""
      << "" << false << true << name << plain << Case::Keep << Ext::Change << "txt"
      << QByteArrayList{"README.txt"};
  QTest::newRow("extension removed") << QByteArrayList{"a.tmp"} << ""
                                     << "" << false << true << name << plain << Case::Keep
                                     << Ext::Remove << "" << QByteArrayList{"a"};
  // The dot in a folder's name is part of the name: all of it is put in capitals, and the change
  // to jpg adds nothing.
  QTest::newRow("folders have no extension")
      << QByteArrayList{"my.photos/"} << ""
      << "" << false << true << "{name} {n}" << plain << Case::Upper << Ext::Change << "jpg"
      << QByteArrayList{"MY.PHOTOS 1"};
  // {n} takes the place of "backup" alone; .tar.gz is kept as one extension.
  QTest::newRow("compound extension")
      << QByteArrayList{"backup.tar.gz"} << ""
      << "" << false << true << "{n}" << QList<int>{1, 1, 2} << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"01.tar.gz"};
  // A leading dot does not begin an extension. The whole name is raised by Case::Upper, and
  // Ext::Lower finds nothing to lower.
  QTest::newRow("dot file") << QByteArrayList{".bashrc"} << ""
                            << "" << false << true << name << plain << Case::Upper << Ext::Lower
                            << "" << QByteArrayList{".BASHRC"};
  // The byte e9 followed by a dot is not valid UTF-8, and a plain trip through QString would lose
  // it. In the literals the dot and the space end the hex escape; a hex digit there would be read
  // as part of it.
  QTest::newRow("not UTF-8 keeps its bytes")
      << QByteArrayList{"caf\xe9.txt"} << "caf"
      << "Caf" << false << true << "{name} 2" << plain << Case::Keep << Ext::Keep << ""
      << QByteArrayList{"Caf\xe9 2.txt"};
}

void TestRenameRules::newNames() {
  QFETCH(QByteArrayList, names);
  QFETCH(QString, find);
  QFETCH(QString, replace);
  QFETCH(bool, regex);
  QFETCH(bool, matchCase);
  QFETCH(QString, pattern);
  QFETCH(QList<int>, counter);
  QFETCH(Case, nameCase);
  QFETCH(Ext, extension);
  QFETCH(QString, newExtension);
  QFETCH(QByteArrayList, expected);
  BatchRenameRules rules;
  rules.find = find;
  rules.replace = replace;
  rules.regularExpression = regex;
  rules.matchCase = matchCase;
  rules.pattern = pattern;
  // Each row has to give all three numbers, in the order start, step, digits.
  rules.start = counter[0];
  rules.step = counter[1];
  rules.digits = counter[2];
  rules.dateFormat = QStringLiteral("yyyyMMdd");
  rules.nameCase = nameCase;
  rules.extension = extension;
  rules.newExtension = newExtension;
  const QList<BatchRenameItem> items = Items(names);
  // No other names are in the folder, and the verdicts are not looked at here: a row counts by its
  // new name alone.
  BatchRename rename(items, NamesOf(items, {}));
  rename.SetRules(rules);
  // Checked before the names, so that rules which were refused fail with their own message and not
  // as a puzzling difference between lists.
  QVERIFY2(rename.RulesProblem().isEmpty(), qPrintable(rename.RulesProblem()));
  QByteArrayList made;
  for (const BatchRenameRow& row : rename.Rows()) made.append(row.newName);
  QCOMPARE(made, expected);
}

// The verdicts hold one letter per selected name, in order, as Verdicts writes them. In these rows
// canApply is true only where every letter is R: one bad row blocks the whole rename, and so does
// having nothing to change.
void TestRenameRules::previewMarksWhatStandsInTheWay_data() {
  QTest::addColumn<QByteArrayList>("names");   // the selected items
  QTest::addColumn<QByteArrayList>("others");  // the rest of their folder
  QTest::addColumn<QString>("find");
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("verdicts");
  QTest::addColumn<bool>("canApply");
  const QString name = QStringLiteral("{name}");
  QTest::newRow("fine") << QByteArrayList{"a.txt", "b.txt"} << QByteArrayList{"c.txt"} << ""
                        << "x {n}"
                        << "RR" << true;
  QTest::newRow("nothing changes")
      << QByteArrayList{"a.txt", "b.txt"} << QByteArrayList{} << "" << name << "UU" << false;
  // A pattern without fields makes same.txt of all three. Each of them is marked, not just the
  // second and third.
  QTest::newRow("two alike") << QByteArrayList{"a.txt", "b.txt", "c.txt"} << QByteArrayList{} << ""
                             << "same"
                             << "DDD" << false;
  // The rules' own counter starts at 1 here, so b.txt would become "x 2.txt", which an item
  // outside the selection holds. The first row stays ready.
  QTest::newRow("taken by an item left out")
      << QByteArrayList{"a.txt", "b.txt"} << QByteArrayList{"x 2.txt"} << ""
      << "x {n}"
      << "RT" << false;
  // "f 0" wants "f 1", which is in the folder, but its holder moves on to "f 2", so the name will
  // be free.
  QTest::newRow("taken by an item renamed too")
      << QByteArrayList{"f 0", "f 1"} << QByteArrayList{} << ""
      << "f {n}"
      << "RR" << true;
  // f1 cannot move to f2, which stays. Only that row is marked; f0 still reads as ready although
  // its target will not be freed, and canApply holds both back.
  QTest::newRow("a chain up to a name left out")
      << QByteArrayList{"f0", "f1"} << QByteArrayList{"f2"} << ""
      << "f{n}"
      << "RT" << false;
  // The replacement turns b into a, while the selected a comes out unchanged and so keeps the
  // name.
  QTest::newRow("taken by a selected item that keeps its name")
      << QByteArrayList{"a", "b"} << QByteArrayList{} << "b"
      << "{name}"
      << "UT" << false;
  QTest::newRow("slash") << QByteArrayList{"a", "b"} << QByteArrayList{} << ""
                         << "{name}/x"
                         << "II" << false;
  // A folder has no extension to fall back on, so its name would be empty. The file still gets
  // ".txt", which is a valid name.
  QTest::newRow("empty") << QByteArrayList{"a/", "b.txt"} << QByteArrayList{} << ""
                         << ""
                         << "IR" << false;
  QTest::newRow("dots") << QByteArrayList{"a/"} << QByteArrayList{} << ""
                        << ".."
                        << "I" << false;
  // 256 bytes is one more than the 255 that Linux file systems commonly allow for a name.
  QTest::newRow("too long") << QByteArrayList{"a"} << QByteArrayList{} << "" << QString(256, u'x')
                            << "I" << false;
}

void TestRenameRules::previewMarksWhatStandsInTheWay() {
  QFETCH(QByteArrayList, names);
  QFETCH(QByteArrayList, others);
  QFETCH(QString, find);
  QFETCH(QString, pattern);
  QFETCH(QString, verdicts);
  QFETCH(bool, canApply);
  const QList<BatchRenameItem> items = Items(names);
  BatchRename rename(items, NamesOf(items, others));
  BatchRenameRules rules;
  rules.find = find;
  rules.replace = QStringLiteral("a");  // "b" becomes "a" where `find` is "b"
  rules.pattern = pattern;
  rename.SetRules(rules);
  // Compared as one string, so that a failure shows the verdicts of all rows side by side.
  QCOMPARE(Verdicts(rename), verdicts);
  QCOMPARE(rename.CanApply(), canApply);
  for (const BatchRenameRow& row : rename.Rows()) {
    const bool problem =
        row.status != BatchRenameRow::Ready && row.status != BatchRenameRow::Unchanged;
    // Holds in both directions: a row that is invalid, duplicate or taken must say why, and a
    // ready or unchanged one must say nothing.
    QCOMPARE(!row.problem.isEmpty(), problem);
  }
}

void TestRenameRules::renamesGoToTheEngineWithTheirFolder() {
  // Deliberately not in alphabetical order, so that numbering after sorting would show.
  const QList<BatchRenameItem> items = Items({"b.txt", "a.txt", "c.txt"});
  BatchRename rename(items, NamesOf(items, {}));
  BatchRenameRules rules;
  rules.pattern = QStringLiteral("{n}");
  // With a start of 2, b.txt becomes 2.txt. Each pair holds the old full path and the bare new
  // name.
  rules.start = 2;
  rename.SetRules(rules);
  // Numbered in the order given, each with the path in its folder.
  QCOMPARE(rename.Renames("/d"),
           (QList<std::pair<QByteArray, QByteArray>>{
               {"/d/b.txt", "2.txt"}, {"/d/a.txt", "3.txt"}, {"/d/c.txt", "4.txt"}}));

  // A regular expression that is not one: said, and nothing to apply.
  rules.find = QStringLiteral("IMG_(");
  // The group is left open. The other rules stay as they were when they gave three renames, so the
  // refusal below comes from the expression alone.
  rules.regularExpression = true;
  rename.SetRules(rules);
  QVERIFY(rename.RulesProblem().contains(QStringLiteral("not valid")));
  QVERIFY(!rename.CanApply());
}

#include "TestMain.h"
// The moc file is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
HEXAPANE_TEST_MAIN(TestRenameRules)
#include "tst_renamerules.moc"
