// The "New" menu's parts below the window: template discovery, the atom
// table, and who destroys templates and entries. What a creation makes is
// the file operations' (tests/fileops).
#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <QtTest>
#include <cerrno>
#include <thread>

#include "platform/os/Atoms.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/vcl/Application.h"

namespace {

// Parent folders must exist already, as opening does not create them. A failed open and a short
// write both give false, and the file is closed on return, so a scan that follows sees all its
// bytes.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Being const, it stays false for the whole of every scan it is passed to.
const std::atomic<bool> kGoOn{false};

}  // namespace

class TestNewMenu : public QObject {
  Q_OBJECT
 private slots:
  void scanTemplates();
  void templatesFolderFromUserDirs_data();
  void templatesFolderFromUserDirs();
  void atomTable();
  void stripDuplicatesDestroysWhatItDrops();
  void listDestroysOrphansOnly();
  void menuDestroysItsEntriesAndTemplates();
};

void TestNewMenu::scanTemplates() {
  QTemporaryDir dir;
  const QString user = dir.path() + "/Templates", desc = dir.path() + "/desc";
  QVERIFY(QDir().mkpath(user + "/sub") && QDir().mkpath(desc + "/.source"));
  // Plain text order would put report10 before report9; the expected list has them by number.
  QVERIFY(Write(user + "/report10.odt", "a"));
  QVERIFY(Write(user + "/report9.odt", "b"));
  QVERIFY(Write(user + "/Makefile", "c"));
  QVERIFY(Write(user + "/.hidden", "d"));
  QVERIFY(Write(user + "/Makefile~", "e"));
  QVERIFY(Write(desc + "/.source/t.sh", "#!"));
  // The URL is relative to the folder of the .desktop file. The caption loses its trailing
  // ellipsis and takes its extension from the URL's target: "Shell Script…" with t.sh becomes
  // "Shell Script.sh".
  QVERIFY(Write(desc + "/script.desktop",
                "[Desktop Entry]\nName=Shell Script…\nURL=.source/t.sh\nIcon=text-x-script\n"));
  QVERIFY(Write(desc + "/hidden.desktop",
                "[Desktop Entry]\nName=Gone\nURL=.source/t.sh\nHidden=true\n"));
  QVERIFY(Write(desc + "/dir.desktop", "[Desktop Entry]\nName=Dir\nURL=.source\n"));
  QVERIFY(Write(desc + "/other.desktop", "[Other Group]\nName=Other\nURL=.source/t.sh\n"));
  // The missing second folder must add nothing and must not spoil the results of the first.
  const QList<TTemplateInfo> t =
      ScanTemplates({QFile::encodeName(user), {QFile::encodeName(desc), "/nonexistent"}}, kGoOn);
  QStringList captions;
  for (const auto& i : t) captions << i.caption + i.extension;
  // The user's own files come first, then the described templates, then an empty text document
  // that no file here provides. Left out are the dot file, the backup ending in ~, the Hidden
  // entry, the one whose URL is a folder and the one without a [Desktop Entry] group.
  QCOMPARE(captions, (QStringList{"Makefile", "report9.odt", "report10.odt", "Shell Script.sh",
                                  "Text Document.txt"}));
  QCOMPARE(t[1].kind, TTemplateInfo::CopyOfFile);
  QCOMPARE(t[1].source, QFile::encodeName(user + "/report9.odt"));
  QCOMPARE(t[3].iconName, QStringLiteral("text-x-script"));
  QCOMPARE(t[3].source, QFile::encodeName(desc + "/.source/t.sh"));
  QCOMPARE(t[4].kind, TTemplateInfo::Empty);
}

void TestNewMenu::templatesFolderFromUserDirs_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("expected");  // relative to HOME; "-" for none
  QTest::newRow("not named: ~/Templates") << QByteArray() << "/Templates";
  QTest::newRow("named") << QByteArray("XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"") << "/Vorlagen";
  QTest::newRow("the home folder: none") << QByteArray("XDG_TEMPLATES_DIR=\"$HOME/\"") << "-";
}

void TestNewMenu::templatesFolderFromUserDirs() {
  QFETCH(QByteArray, line);
  QFETCH(QString, expected);
  QTemporaryDir home;
  QVERIFY(QDir(home.path()).mkpath(".config"));
  // In the first row the line is empty, so the file exists but names no folder.
  QVERIFY(Write(home.path() + "/.config/user-dirs.dirs", line + '\n'));
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
  const TTemplateSources s = DefaultTemplateSources();
  // Restored before the comparison, because a failing QCOMPARE returns from the test at once and
  // would leave later tests with the temporary home.
  qputenv("HOME", oldHome);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  QCOMPARE(s.userFolder,
           expected == "-" ? QByteArray() : QFile::encodeName(home.path() + expected));
}

void TestNewMenu::atomTable() {
  // 1 + 400 + 5 = 406 characters, more than the buffer below can take.
  const QString long1 = "/" + QString(400, u'p') + "/Name";
  const ATOM a = AddAtomW(long1);
  QVERIFY(a >= 0xC000);
  QCOMPARE(GetAtomName(a), long1);
  char16_t buffer[261];
  // The name is cut to fit: 260 characters and the terminator fill the 261 places, and the count
  // leaves the terminator out.
  QCOMPARE(GetAtomNameW(a, buffer, 261), 260u);
  QCOMPARE(QString::fromUtf16(buffer), long1.left(260));
  // Names differing only in case get separate atoms.
  const ATOM b = AddAtomW(long1.toUpper());
  QVERIFY(b != a);
  QCOMPARE(AddAtomW(long1), a);  // two references now
  // Zero means success. Each AddAtomW of the same name needs its own DeleteAtom, so the name
  // survives the first of the two and is gone after the second.
  QCOMPARE(DeleteAtom(a), ATOM(0));
  QCOMPARE(GetAtomName(a), long1);
  QCOMPARE(DeleteAtom(a), ATOM(0));
  QCOMPARE(GetAtomName(a), QString());
  // Failure is told by handing the atom back.
  QCOMPARE(DeleteAtom(a), a);  // unknown now
  QCOMPARE(AddAtomW(QString()), ATOM(0));
  QCOMPARE(DeleteAtom(b), ATOM(0));
}

void TestNewMenu::stripDuplicatesDestroysWhatItDrops() {
  TVirtualShellNewItemList list;
  // The list does not own its items, so the duplicates can only vanish through StripDuplicates
  // itself.
  list.SetOwnsObjects(false);
  QList<QPointer<TVirtualShellNewItem>> items;
  for (const char* caption : {"A", "b", "A", "B", "b"}) {
    items << new TVirtualShellNewItem(nmk_Null, caption);
    list.Add(items.last());
  }
  // Captions compare by case and the first of each stays: of A, b, A, B, b, the items at 2 and 4
  // are destroyed, leaving 0, 1 and 3.
  list.StripDuplicates();
  QCOMPARE(list.Count(), 3);
  QCOMPARE(list.Items(0), items[0].data());
  QCOMPARE(list.Items(1), items[1].data());
  QCOMPARE(list.Items(2), items[3].data());
  QVERIFY(items[2].isNull() && items[4].isNull());
}

void TestNewMenu::listDestroysOrphansOnly() {
  TVirtualShellNewMenu menu(nullptr);
  QPointer<TVirtualShellNewItem> owned, orphan;
  // Made outside the block so that it outlives the list.
  auto* entry = new TVirtualShellNewMenuItem(&menu);
  {
    TVirtualShellNewItemList list;
    list.SetOwnsObjects(false);
    owned = new TVirtualShellNewItem(nmk_Null, "owned");
    orphan = new TVirtualShellNewItem(nmk_Null, "orphan");
    list.Add(owned);
    list.Add(orphan);
    // Tying the template to an entry is what spares it when the list goes; the other has no entry
    // and is destroyed, although the list owns neither.
    entry->SetNewMenuItem(owned);
  }
  QVERIFY(owned);
  QVERIFY(orphan.isNull());
  QCOMPARE(owned->MenuItem(), entry);
}

void TestNewMenu::menuDestroysItsEntriesAndTemplates() {
  TMenuItem parent(nullptr);
  auto menu = std::make_unique<TVirtualShellNewMenu>(nullptr);
  // Entry i sits at 2i and its template at 2i + 1. The QPointers turn null on destruction, so they
  // can be checked afterwards.
  QList<QPointer<QObject>> made;
  for (int i = 0; i < 3; ++i) {
    auto* entry = new TVirtualShellNewMenuItem(menu.get());
    entry->SetNewMenu(menu.get());
    entry->SetNewMenuItem(new TVirtualShellNewItem(nmk_Null, QString::number(i)));
    made << entry << entry->NewMenuItem();
    if (i < 2) parent.Add(entry);  // the third stays outside any menu
  }
  auto* other = new TMenuItem(nullptr);
  other->SetCaption("-");
  parent.Add(other);
  // An entry destroyed with its menu item takes its template along.
  parent.Delete(0);
  QVERIFY(made[0].isNull() && made[1].isNull());
  // The menu goes while parent still lives, so entry 1 must also leave parent's items, and entry
  // 2, which is in no menu, must not be left over.
  menu.reset();
  for (const auto& p : made) QVERIFY(p.isNull());
  // Three were added, one deleted by hand and one taken by the menu; the foreign item stays.
  QCOMPARE(parent.Count(), 1);
  QCOMPARE(parent.Items(0), other);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNewMenu)

#include "tst_newmenu.moc"
