// The "New" menu's parts below the window: template discovery, the creation
// job, the atom table, and who destroys templates and entries.
#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <QtTest>
#include <cerrno>
#include <thread>

#include "platform/os/Atoms.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/fileops/NewItem.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/vcl/Application.h"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

const std::atomic<bool> kGoOn{false};

// Another program takes "New Folder" just before we do: mkdir sees EEXIST.
int RacingMkdir(const char* path, unsigned mode) {
  if (QByteArray(path).endsWith("/New Folder")) ::mkdir(path, mode);
  return ::mkdir(path, mode);
}

int NoExclusiveRename(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
int NoHardLinks(const char*, const char*) {
  errno = EPERM;
  return -1;
}
long FullDisk(int, const void*, unsigned long) {
  errno = ENOSPC;
  return -1;
}

std::shared_ptr<NewItemCalls> Calls(void (*change)(NewItemCalls&)) {
  auto c = std::make_shared<NewItemCalls>(NewItemCalls::System());
  change(*c);
  return c;
}

}  // namespace

class TestNewMenu : public QObject {
  Q_OBJECT
 private slots:
  void scanTemplates();
  void templatesFolderFromUserDirs_data();
  void templatesFolderFromUserDirs();
  void numberedNames_data();
  void numberedNames();
  void createItems_data();
  void createItems();
  void neverOverwrites();
  void contentFallbacks_data();
  void contentFallbacks();
  void failuresLeaveNothing_data();
  void failuresLeaveNothing();
  void atomTable();
  void stripDuplicatesDestroysWhatItDrops();
  void listDestroysOrphansOnly();
  void menuDestroysItsEntriesAndTemplates();
};

void TestNewMenu::scanTemplates() {
  QTemporaryDir dir;
  const QString user = dir.path() + "/Templates", desc = dir.path() + "/desc";
  QVERIFY(QDir().mkpath(user + "/sub") && QDir().mkpath(desc + "/.source"));
  QVERIFY(Write(user + "/report10.odt", "a"));
  QVERIFY(Write(user + "/report9.odt", "b"));
  QVERIFY(Write(user + "/Makefile", "c"));
  QVERIFY(Write(user + "/.hidden", "d"));
  QVERIFY(Write(user + "/Makefile~", "e"));
  QVERIFY(Write(desc + "/.source/t.sh", "#!"));
  QVERIFY(Write(desc + "/script.desktop",
                "[Desktop Entry]\nName=Shell Script…\nURL=.source/t.sh\nIcon=text-x-script\n"));
  QVERIFY(Write(desc + "/hidden.desktop",
                "[Desktop Entry]\nName=Gone\nURL=.source/t.sh\nHidden=true\n"));
  QVERIFY(Write(desc + "/dir.desktop", "[Desktop Entry]\nName=Dir\nURL=.source\n"));
  QVERIFY(Write(desc + "/other.desktop", "[Other Group]\nName=Other\nURL=.source/t.sh\n"));
  const QList<TTemplateInfo> t =
      ScanTemplates({QFile::encodeName(user), {QFile::encodeName(desc), "/nonexistent"}}, kGoOn);
  QStringList captions;
  for (const auto& i : t) captions << i.caption + i.extension;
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
  QVERIFY(Write(home.path() + "/.config/user-dirs.dirs", line + '\n'));
  const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
  const TTemplateSources s = DefaultTemplateSources();
  qputenv("HOME", oldHome);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  QCOMPARE(s.userFolder,
           expected == "-" ? QByteArray() : QFile::encodeName(home.path() + expected));
}

void TestNewMenu::numberedNames_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("extension");
  QTest::addColumn<QString>("name");
  QTest::newRow("first") << 1 << ""
                         << "New Folder";
  QTest::newRow("second") << 2 << ""
                          << "New Folder (2)";
  QTest::newRow("number before the extension") << 3 << ".txt"
                                               << "New Folder (3).txt";
}

void TestNewMenu::numberedNames() {
  QFETCH(int, n);
  QFETCH(QString, extension);
  QFETCH(QString, name);
  QCOMPARE(NumberedName("New Folder", extension, n), name);
}

void TestNewMenu::createItems_data() {
  QTest::addColumn<int>("op");
  QTest::addColumn<QString>("name");
  QTest::newRow("folder") << int(NewItemOp::Folder) << "New Folder";
  QTest::newRow("empty file") << int(NewItemOp::EmptyFile) << "New Text Document.txt";
  QTest::newRow("copy") << int(NewItemOp::CopyOfFile) << "New Text Document.txt";
  QTest::newRow("data") << int(NewItemOp::Data) << "New Text Document.txt";
  QTest::newRow("link") << int(NewItemOp::SymbolicLink) << "New Text Document.txt";
}

void TestNewMenu::createItems() {
  QFETCH(int, op);
  QFETCH(QString, name);
  QTemporaryDir dir, source;
  QVERIFY(Write(source.path() + "/t", QByteArray(300 * 1024, 'z')));  // more than one chunk
  NewItemRequest r;
  r.op = NewItemOp(op);
  r.folder = QFile::encodeName(dir.path());
  r.baseName = op == int(NewItemOp::Folder) ? "New Folder" : "New Text Document";
  r.extension = op == int(NewItemOp::Folder) ? "" : ".txt";
  r.source = QFile::encodeName(source.path() + "/t");
  r.data = "data bytes";
  r.target = "../somewhere";
  for (int n = 1; n <= 3; ++n) {
    const NewItemResult result = CreateNewItem(r, kGoOn);
    QVERIFY2(result.Ok(), qPrintable(result.error));
    const QString expected = dir.path() + u'/' + NumberedName(r.baseName, r.extension, n);
    QCOMPARE(QFile::decodeName(result.path), expected);
    QFileInfo info(expected);
    switch (r.op) {
      case NewItemOp::Folder:
        QVERIFY(info.isDir());
        break;
      case NewItemOp::EmptyFile:
        QCOMPARE(info.size(), 0);
        break;
      case NewItemOp::CopyOfFile:
        QCOMPARE(info.size(), 300 * 1024);
        break;
      case NewItemOp::Data:
        QCOMPARE(info.size(), 10);
        break;
      case NewItemOp::SymbolicLink: {
        char buf[256] = {};
        QVERIFY(::readlink(result.path.constData(), buf, sizeof buf - 1) > 0);
        QCOMPARE(QByteArray(buf), r.target);
        break;
      }
    }
  }
  QCOMPARE(Entries(dir.path()).size(), 3);
}

void TestNewMenu::neverOverwrites() {
  QTemporaryDir dir;
  NewItemRequest r;
  r.op = NewItemOp::Folder;
  r.folder = QFile::encodeName(dir.path());
  r.baseName = "New Folder";
  r.calls = Calls([](NewItemCalls& c) { c.mkdir = RacingMkdir; });
  const NewItemResult result = CreateNewItem(r, kGoOn);
  QVERIFY(result.Ok());
  QCOMPARE(QFile::decodeName(result.path), dir.path() + "/New Folder (2)");
}

void TestNewMenu::contentFallbacks_data() {
  QTest::addColumn<int>("fallback");
  QTest::newRow("no exclusive rename: a hard link") << 1;
  QTest::newRow("nor hard links: written in place") << 2;
}

void TestNewMenu::contentFallbacks() {
  QFETCH(int, fallback);
  QTemporaryDir dir;
  QVERIFY(Write(dir.path() + "/New Note.txt", "taken"));
  NewItemRequest r;
  r.op = NewItemOp::Data;
  r.folder = QFile::encodeName(dir.path());
  r.baseName = "New Note";
  r.extension = ".txt";
  r.data = "fresh";
  r.calls = fallback == 1 ? Calls([](NewItemCalls& c) { c.renameNoReplace = NoExclusiveRename; })
                          : Calls([](NewItemCalls& c) {
                              c.renameNoReplace = NoExclusiveRename;
                              c.link = NoHardLinks;
                            });
  const NewItemResult result = CreateNewItem(r, kGoOn);
  QVERIFY2(result.Ok(), qPrintable(result.error));
  QCOMPARE(Entries(dir.path()), (QStringList{"New Note (2).txt", "New Note.txt"}));
  QFile f(dir.path() + "/New Note (2).txt");
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("fresh"));
}

void TestNewMenu::failuresLeaveNothing_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<QString>("message");
  QTest::newRow("a full disk") << "full"
                               << "There is not enough free space in";
  QTest::newRow("a missing folder") << "missing"
                                    << "does not exist";
  QTest::newRow("a file as folder") << "file"
                                    << "does not exist";
  QTest::newRow("a slash in the name") << "slash"
                                       << "cannot contain “/”";
  QTest::newRow("a name too long") << "long"
                                   << "is too long";
  QTest::newRow("a missing template") << "template"
                                      << "could not be read";
  QTest::newRow("a link without target") << "link"
                                         << "needs a target";
}

void TestNewMenu::failuresLeaveNothing() {
  QFETCH(QString, what);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(Write(dir.path() + "/file", "x"));
  NewItemRequest r;
  r.op = what == "link"       ? NewItemOp::SymbolicLink
         : what == "template" ? NewItemOp::CopyOfFile
                              : NewItemOp::Data;
  r.folder = QFile::encodeName(dir.path() + (what == "missing" ? "/gone"
                                             : what == "file"  ? "/file"
                                                               : ""));
  r.baseName = what == "slash" ? "a/b" : what == "long" ? QString(300, u'n') : "New Note";
  r.data = "bytes";
  r.source = "/nonexistent/template";
  if (what == "full") r.calls = Calls([](NewItemCalls& c) { c.write = FullDisk; });
  const NewItemResult result = CreateNewItem(r, kGoOn);
  QVERIFY(!result.Ok());
  QVERIFY2(result.error.contains(message), qPrintable(result.error));
  QCOMPARE(Entries(dir.path()), QStringList{"file"});
}

void TestNewMenu::atomTable() {
  const QString long1 = "/" + QString(400, u'p') + "/Name";
  const ATOM a = AddAtomW(long1);
  QVERIFY(a >= 0xC000);
  QCOMPARE(GetAtomName(a), long1);
  char16_t buffer[261];
  QCOMPARE(GetAtomNameW(a, buffer, 261), 260u);
  QCOMPARE(QString::fromUtf16(buffer), long1.left(260));
  const ATOM b = AddAtomW(long1.toUpper());
  QVERIFY(b != a);
  QCOMPARE(AddAtomW(long1), a);  // two references now
  QCOMPARE(DeleteAtom(a), ATOM(0));
  QCOMPARE(GetAtomName(a), long1);
  QCOMPARE(DeleteAtom(a), ATOM(0));
  QCOMPARE(GetAtomName(a), QString());
  QCOMPARE(DeleteAtom(a), a);  // unknown now
  QCOMPARE(AddAtomW(QString()), ATOM(0));
  QCOMPARE(DeleteAtom(b), ATOM(0));
}

void TestNewMenu::stripDuplicatesDestroysWhatItDrops() {
  TVirtualShellNewItemList list;
  list.SetOwnsObjects(false);
  QList<QPointer<TVirtualShellNewItem>> items;
  for (const char* caption : {"A", "b", "A", "B", "b"}) {
    items << new TVirtualShellNewItem(nmk_Null, caption);
    list.Add(items.last());
  }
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
  auto* entry = new TVirtualShellNewMenuItem(&menu);
  {
    TVirtualShellNewItemList list;
    list.SetOwnsObjects(false);
    owned = new TVirtualShellNewItem(nmk_Null, "owned");
    orphan = new TVirtualShellNewItem(nmk_Null, "orphan");
    list.Add(owned);
    list.Add(orphan);
    entry->SetNewMenuItem(owned);
  }
  QVERIFY(owned);
  QVERIFY(orphan.isNull());
  QCOMPARE(owned->MenuItem(), entry);
}

void TestNewMenu::menuDestroysItsEntriesAndTemplates() {
  TMenuItem parent(nullptr);
  auto menu = std::make_unique<TVirtualShellNewMenu>(nullptr);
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
  menu.reset();
  for (const auto& p : made) QVERIFY(p.isNull());
  QCOMPARE(parent.Count(), 1);
  QCOMPARE(parent.Items(0), other);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNewMenu)

#include "tst_newmenu.moc"
