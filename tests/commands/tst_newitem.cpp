// The "New" submenu and the creation of new items with the wait for their
// rename, through the window's handlers, in a temporary account and folder.
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <cerrno>

#include "MainFixture.h"
#include "mainwindow/Registry.h"
#include "platform/os/Atoms.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/shell/view/NewShortcutDialog.h"
#include "platform/shell/view/SysImages.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

namespace {

// A file that cannot be opened gives a marker text and not an empty array. The new text document
// is expected to be empty, so a missing file would otherwise pass as a correct one.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Creates the file, or empties one that exists, and counts a short write as a failure.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Takes in dot files and, through QDir::System, links whose target is missing, so that a hidden
// temporary file left by a creation shows up in the count. Sorted by name, so two lists can be
// compared directly.
QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The item with the path is the pane's only selected item, and its name is
// open for editing.
bool SelectedAndEditing(TVirtualExplorerListviewEx* L, const QString& path) {
  // Null until the pane has listed the item. The tests poll this function, so "not there yet" is
  // an ordinary false.
  const PVirtualNode node = L->FindNode(path);
  if (!node) return false;
  const QList<PVirtualNode> selected = L->SelectedNodes();
  if (selected.size() != 1 || !(selected.first() == node)) return false;
  // The editor is the widget that the view has placed on the item's index. Another kind of widget
  // there does not count as editing.
  return qobject_cast<QLineEdit*>(L->CurrentView()->indexWidget(node.Index())) != nullptr;
}

bool MenusAttached(TMain* m) {
  for (auto* L : ListViews)
    if (L->PopupMenu() != m->PopupMenu) return false;
  return true;
}

// Not the opposite of MenusAttached: if some panes have the menu and others do not, both are
// false. The wait must take it from every pane, hidden ones included.
bool MenusDetached() {
  for (auto* L : ListViews)
    if (L->PopupMenu()) return false;
  return true;
}

// A disk that is full, or mounted read-only, for the creations.
class TFailingFs : public FileSystem {
 public:
  // Decides only what Mkdir does. With EROFS making a folder fails; with any other value the
  // folder is really made. Write fails with ENOSPC in either case, so "full" is tested with a
  // template copy and "read-only" with a folder. Errors are returned as negative errno values.
  int error = ENOSPC;
  qint64 Write(int, const char*, qint64) override { return -ENOSPC; }
  int Mkdir(const QByteArray& path, mode_t mode) override {
    return error == EROFS ? -EROFS : FileSystem::Mkdir(path, mode);
  }
};

}  // namespace

// Drives the window's own handlers from the opening of the menu to the open rename. The usual
// course is: show a folder, open the menu, trigger an entry, wait until the new item is selected
// and being edited. Window and target folder are new for each data row; the account is shared and
// emptied by init().
class TestNewItem : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void submenuOrderAndDuplicates();
  void twoOpeningsLeaveNothingOfTheFirst();
  void templateFolderChangesReachTheNextOpening();
  void manyTemplatesGoIntoSubmenus();
  void folderTwiceSelectsAndEdits_data();
  void folderTwiceSelectsAndEdits();
  void typedNameRenamesOnDisk();
  void textDocumentAndTemplateCopy_data();
  void textDocumentAndTemplateCopy();
  void longPathSurvivesTheAtomTable();
  void waitGivesUpAfterTwentyTicks();
  void foundAtTheThirdTick();
  void delayedBatchIsStillFound();
  void nothingIsCreated_data();
  void nothingIsCreated();
  void shortcutDialogMakesALink();
  void noMenuWhileWaiting();

 private:
  // A failed check inside it ends only this helper, and the calling test goes on to its own
  // checks.
  void Chose(const QString& caption);
  TTestAccount account_;
  TMainFixture main_;
  // A pointer, so that init() can make a new folder for each row and cleanup() can remove it after
  // the window is gone.
  std::unique_ptr<QTemporaryDir> target_;
};

void TestNewItem::initTestCase() {
  QVERIFY(account_.Make());
}

// The account is emptied before the window is created. Only files are removed from the templates
// folder; a subfolder stays, which does no harm because the menu does not offer folders.
void TestNewItem::init() {
  for (const QString& f : Entries(account_.TemplatesFolder()))
    QFile::remove(account_.TemplatesFolder() + u'/' + f);
  QDir(account_.DescriptionsFolder()).removeRecursively();
  // removeRecursively() deletes the folder itself as well, so it has to be made again.
  QVERIFY(QDir().mkpath(account_.DescriptionsFolder()));
  target_ = std::make_unique<QTemporaryDir>();
  main_.Create();
}

void TestNewItem::cleanup() {
  // The window goes first, so that no pane is still showing the target folder when it is deleted.
  main_.Destroy();
  target_.reset();
}

// Works only after an opening, which builds the entries. Triggering the action takes the same path
// as a click on the entry.
void TestNewItem::Chose(const QString& caption) {
  TMenuItem* entry = NewEntry(main_.Get(), caption);
  QVERIFY2(entry, qPrintable(caption));
  entry->Action()->trigger();
}

// Seven sources that must come down to three templates. The hidden file, the backup ending in "~",
// the subfolder and the link to a web address are left out, and the system's "Letter" gives way to
// the user's. "Memo..." loses its dots in the caption.
void TestNewItem::submenuOrderAndDuplicates() {
  const QString t = account_.TemplatesFolder(), d = account_.DescriptionsFolder();
  QVERIFY(Write(t + "/Spreadsheet.ods", "ods"));
  QVERIFY(Write(t + "/Letter.odt", "user's letter"));
  QVERIFY(Write(t + "/.hidden.txt", "x"));
  QVERIFY(Write(t + "/Letter.odt~", "backup"));
  QVERIFY(QDir(t).mkdir("Sub folders are not offered"));
  QVERIFY(QDir(d).mkpath(".source"));
  QVERIFY(Write(d + "/.source/letter.odt", "system letter"));
  QVERIFY(Write(d + "/.source/memo.md", "# memo"));
  // The same caption as the user's own template: the user's stays.
  QVERIFY(Write(
      d + "/letter.desktop",
      "[Desktop Entry]\nName=Letter\nType=Link\nURL=.source/letter.odt\nIcon=x-office-document\n"));
  QVERIFY(Write(d + "/memo.desktop",
                "[Desktop Entry]\nName=Memo...\nType=Link\nURL=.source/memo.md\n"));
  QVERIFY(
      Write(d + "/web.desktop", "[Desktop Entry]\nName=Web Link\nType=Link\nURL=https://a.b/\n"));
  // Without this wait the menu could be built from the catalog as it was before the files were
  // written.
  QVERIFY(TTestAccount::Rescanned());
  TMain* m = main_.Get();
  QVERIFY(OpenMenuOver(m, m->LV11));
  QCOMPARE(NewCaptions(m), (QStringList{"Folder", "Shortcut", "-", "Letter", "Memo", "Spreadsheet",
                                        "Text Document"}));
  QCOMPARE(m->MINew->Items(2)->Caption(), QStringLiteral("-"));
  auto* letter = static_cast<TVirtualShellNewMenuItem*>(NewEntry(m, "Letter"));
  QCOMPARE(letter->NewMenuItem()->NewShellKind(), nmk_FileName);
  // Compared as the raw bytes of the file name, which is how the entry holds it; the path shows
  // that the user's file was taken.
  QCOMPARE(letter->NewMenuItem()->FileName(), QFile::encodeName(t + "/Letter.odt"));
  QCOMPARE(letter->NewMenuItem()->MenuItem(), letter);
  QCOMPARE(letter->NewMenu(), m->GetNewMenu());
  auto* text = static_cast<TVirtualShellNewMenuItem*>(NewEntry(m, "Text Document"));
  // The text document has no template file behind it, only an extension.
  QCOMPARE(text->NewMenuItem()->NewShellKind(), nmk_Null);
  QCOMPARE(text->NewMenuItem()->Extension(), QStringLiteral(".txt"));
  auto* folder = static_cast<TVirtualShellNewMenuItem*>(NewEntry(m, "Folder"));
  QCOMPARE(folder->NewMenuItem()->NewShellKind(), nmk_Folder);
  QCOMPARE(folder->ImageIndex(), DefaultSystemImageIndex(diNormalFolder));
  QCOMPARE(m->MINew->Items(1)->ImageIndex(), DefaultSystemImageIndex(diLink));
  // Positions 0 to 2 are Folder, Shortcut and the separator; the templates start at 3.
  for (int i = 3; i < m->MINew->Count(); ++i) QVERIFY(m->MINew->Items(i)->ImageIndex() >= 0);
  // Letter, Memo, Spreadsheet and Text Document; Folder and Shortcut are not in this list. It does
  // not own its objects, so clearing it must not be relied on to free them.
  QCOMPARE(m->GetNewItemList()->Count(), 4);
  QVERIFY(!m->GetNewItemList()->OwnsObjects());
}

void TestNewItem::twoOpeningsLeaveNothingOfTheFirst() {
  QVERIFY(Write(account_.TemplatesFolder() + "/Note.txt", "n"));
  QVERIFY(TTestAccount::Rescanned());
  TMain* m = main_.Get();
  QVERIFY(OpenMenuOver(m, m->LV12));
  // A QPointer turns null when its object is destroyed, so the old objects can be checked without
  // touching freed memory.
  QList<QPointer<QObject>> first;
  for (int i = 0; i < m->MINew->Count(); ++i) {
    first << m->MINew->Items(i);
    // Null for the separator, which has no template object of its own.
    if (auto* e = qobject_cast<TVirtualShellNewMenuItem*>(m->MINew->Items(i)))
      first << e->NewMenuItem();
  }
  first << m->GetNewMenu();
  QCOMPARE(first.size(), 1 + 2 * 4 + 1);  // separator, four entries with templates, the component
  QVERIFY(OpenMenuOver(m, m->LV12));
  // Entries, their template objects and the component must all be gone by the time the second
  // opening returns; no extra wait is allowed for here.
  for (const auto& p : first) QVERIFY(p.isNull());
  QCOMPARE(NewCaptions(m), (QStringList{"Folder", "Shortcut", "-", "Note", "Text Document"}));
}

// A template added or removed while the program runs is what the very next
// opening of the menu offers: the catalog watches the templates folder.
void TestNewItem::templateFolderChangesReachTheNextOpening() {
  QVERIFY(TTestAccount::Rescanned());
  TMain* m = main_.Get();
  // Asks the catalog directly, so that the test can wait for it without opening a menu.
  const auto offered = [](const QString& caption) {
    for (const TTemplateInfo& t : TTemplateCatalog::Instance().Templates())
      if (t.caption == caption) return true;
    return false;
  };
  QVERIFY(!offered("Report"));
  QVERIFY(Write(account_.TemplatesFolder() + "/Report.odt", "report"));
  // No Rescanned() here: the change must be noticed by the watching alone. The wait also asks that
  // no scan is pending, so that the menu is not opened halfway through an update.
  QTRY_VERIFY_WITH_TIMEOUT(offered("Report") && !TTemplateCatalog::Instance().ScanPending(), 10000);
  QVERIFY(OpenMenuOver(m, m->LV11));
  QVERIFY(NewCaptions(m).contains("Report"));
  QVERIFY(QFile::remove(account_.TemplatesFolder() + "/Report.odt"));
  QTRY_VERIFY_WITH_TIMEOUT(!offered("Report") && !TTemplateCatalog::Instance().ScanPending(),
                           10000);
  QVERIFY(OpenMenuOver(m, m->LV11));
  QVERIFY(!NewCaptions(m).contains("Report"));
}

// 60 templates: sub-menus of at most 25, named by their first and last
// entries, in the catalog's order; an entry in one still creates.
void TestNewItem::manyTemplatesGoIntoSubmenus() {
  // 59 files and the built-in text document make 60. The numbers are padded to two digits (T07,
  // not T7), so that the order by name is also the order by number.
  for (int i = 0; i < 59; ++i)
    QVERIFY(Write(
        account_.TemplatesFolder() + QStringLiteral("/T%1.txt").arg(i, 2, 10, QChar(u'0')), "t"));
  QVERIFY(TTestAccount::Rescanned());
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV11;
  QVERIFY(ShowFolder(L, target_->path()));
  QVERIFY(OpenMenuOver(m, L));
  // 60 entries in groups of at most 25 give 25, 25 and 10: T00 to T24, T25 to T49, then T50 to T58
  // with Text Document.
  QCOMPARE(NewCaptions(m), (QStringList{"Folder", "Shortcut", "-", "T00 – T24", "T25 – T49",
                                        "T50 – Text Document"}));
  QStringList inGroups;
  for (int g = 3; g < m->MINew->Count(); ++g) {
    TMenuItem* group = m->MINew->Items(g);
    QVERIFY(group->Count() <= 25);
    for (int i = 0; i < group->Count(); ++i) inGroups << group->Items(i)->Caption();
  }
  QCOMPARE(inGroups.size(), 60);
  QCOMPARE(inGroups.first(), QStringLiteral("T00"));
  QCOMPARE(inGroups.last(), QStringLiteral("Text Document"));
  // Position 4 is the second group, after the three fixed entries and the first group. It starts
  // at T25, so its entry 2 is T27.
  m->MINew->Items(4)->Items(2)->Action()->trigger();  // T27
  QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, target_->path() + "/New T27.txt"), 5000);
}

// The long path has parts of 80, 80, 80 and 60 letters and three slashes, 303 characters beneath
// the target folder. No part alone exceeds the 255 bytes that Linux allows for a file name. The
// capitals would reveal a path that lost its case on the way.
void TestNewItem::folderTwiceSelectsAndEdits_data() {
  QTest::addColumn<QString>("where");
  QTest::newRow("a folder") << "";
  // Longer than the 255 characters an atom name could hold elsewhere.
  QTest::newRow("a folder with a 300-character path")
      << QString(80, u'a') + u'/' + QString(80, u'B') + u'/' + QString(80, u'c') + u'/' +
             QString(60, u'D');
}

void TestNewItem::folderTwiceSelectsAndEdits() {
  QFETCH(QString, where);
  const QString folder = where.isEmpty() ? target_->path() : target_->path() + u'/' + where;
  QVERIFY(QDir().mkpath(folder));
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV22;
  QVERIFY(ShowFolder(L, folder));
  // The first round takes "New Folder", so the second has to find the next number. It also shows
  // that the menu can be used again after a finished wait.
  for (const QString& name : {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)")}) {
    QVERIFY(OpenMenuOver(m, L));
    QCOMPARE(m->GetCurrentListView(), L);
    Chose("Folder");
    // Once it is made, the wait for it holds the menus back.
    QTRY_VERIFY(MenusDetached());
    const QString path = folder + u'/' + name;
    QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, path), 5000);
    QVERIFY(QFileInfo(path).isDir());
    // The atom carries the new item's path from the creation to the timer, so it must give back
    // the whole path.
    QCOMPARE(GetAtomName(m->GetNewItemAtom()), path);
    QVERIFY(MenusAttached(m));
    QVERIFY(!m->EditTimer->Enabled());
    // Leave the name as it is.
    QTest::keyClick(L->CurrentView()->indexWidget(L->FindNode(path).Index()), Qt::Key_Escape);
  }
  QVERIFY(main_.Boxes().isEmpty());
}

void TestNewItem::typedNameRenamesOnDisk() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV13;
  QVERIFY(ShowFolder(L, target_->path()));
  QVERIFY(OpenMenuOver(m, L));
  Chose("Folder");
  const QString path = target_->path() + "/New Folder";
  QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, path), 5000);
  auto* editor = qobject_cast<QLineEdit*>(L->CurrentView()->indexWidget(L->FindNode(path).Index()));
  // What is typed must replace the whole name, whatever part of it the editor had selected.
  editor->selectAll();
  QTest::keyClicks(editor, "Projects");
  QTest::keyClick(editor, Qt::Key_Return);
  // The rename reaches the disk some time after the key, hence the wait. Once the new name is
  // there, the old one must be gone.
  QTRY_VERIFY(QFileInfo(target_->path() + "/Projects").isDir());
  QVERIFY(!QFileInfo::exists(path));
}

// The length 20 is given because the text has a zero byte in the middle, where a plain C string
// would end. It also takes in the zero that closes the literal, so the copy is checked across
// both.
void TestNewItem::textDocumentAndTemplateCopy_data() {
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("created");
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("the empty text document") << "Text Document"
                                           << "New Text Document.txt" << QByteArray();
  QTest::newRow("a copy of a template")
      << "Budget"
      << "New Budget.ods" << QByteArray("PK\x03\x04 binary \0 bytes", 20);
}

void TestNewItem::textDocumentAndTemplateCopy() {
  QFETCH(QString, caption);
  QFETCH(QString, created);
  QFETCH(QByteArray, bytes);
  QVERIFY(Write(account_.TemplatesFolder() + "/Budget.ods",
                QByteArray("PK\x03\x04 binary \0 bytes", 20)));
  QVERIFY(TTestAccount::Rescanned());
  // Taken already: the new one gets the next number.
  QVERIFY(Write(target_->path() + u'/' + created, "old"));
  // The number goes before the extension: "New Budget.ods" becomes "New Budget (2).ods".
  const QString expected =
      target_->path() + u'/' + created.section(u'.', 0, 0) + " (2)." + created.section(u'.', 1);
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV21;
  QVERIFY(ShowFolder(L, target_->path()));
  QVERIFY(OpenMenuOver(m, L));
  Chose(caption);
  QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, expected), 5000);
  QCOMPARE(Bytes(expected), bytes);
  // The file that had the name already must keep its content.
  QCOMPARE(Bytes(target_->path() + u'/' + created), QByteArray("old"));
  // No temporary file is left behind.
  QCOMPARE(Entries(target_->path()).size(), 2);
}

// The creation handler is called by hand, so nothing is created. The part of 300 letters is longer
// than a Linux file name may be, so the path cannot exist; only what the atom table does with it
// matters.
void TestNewItem::longPathSurvivesTheAtomTable() {
  TMain* m = main_.Get();
  QVERIFY(OpenMenuOver(m, m->LV11));
  const QString path = "/tmp/" + QString(300, u'x') + "/Ünïcode and Case";
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, path);
  QVERIFY(m->GetNewItemAtom() != 0);
  QCOMPARE(GetAtomName(m->GetNewItemAtom()), path);
  // A path cut off in the table would differ in length.
  QCOMPARE(GetAtomName(m->GetNewItemAtom()).size(), path.size());
  // The same path again: the same atom.
  const ATOM first = m->GetNewItemAtom();
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, path);
  QCOMPARE(m->GetNewItemAtom(), first);
  // Paths differing only in case are different items on Linux.
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, path.toLower());
  QVERIFY(m->GetNewItemAtom() != first);
  QCOMPARE(GetAtomName(m->GetNewItemAtom()), path.toLower());
  // No pane will ever list this path, so the wait is ended by hand.
  m->EditTimer->SetEnabled(false);
}

// Nothing is at the path, so every search fails. The timer is ticked by hand and the test runs no
// event loop between the ticks, so the counts in Tag are exact.
void TestNewItem::waitGivesUpAfterTwentyTicks() {
  TMain* m = main_.Get();
  QVERIFY(ShowFolder(m->LV11, target_->path()));
  QVERIFY(OpenMenuOver(m, m->LV11));
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, target_->path() + "/never there");
  QVERIFY(MenusDetached());
  QVERIFY(m->EditTimer->Enabled());
  QCOMPARE(m->EditTimer->Tag(), 0);
  // Ticks 1 to 19 raise Tag by one each and leave the timer running and the menus detached. The
  // twentieth, after the loop, ends the wait.
  for (int tick = 1; tick < 20; ++tick) {
    m->EditTimer->Tick();
    QCOMPARE(m->EditTimer->Tag(), tick);
    QVERIFY(m->EditTimer->Enabled());
    QVERIFY(MenusDetached());
  }
  m->EditTimer->Tick();
  QCOMPARE(m->EditTimer->Tag(), 20);
  QVERIFY(!m->EditTimer->Enabled());
  QVERIFY(MenusAttached(m));
  // Giving up must not select some other item in place of the missing one.
  QVERIFY(m->LV11->SelectedNodes().isEmpty());
  // And the menu works again.
  QVERIFY(OpenMenuOver(m, m->LV11));
}

void TestNewItem::foundAtTheThirdTick() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV11;
  QVERIFY(ShowFolder(L, target_->path()));
  // The notifier's batch is handed over by the test, late.
  L->Controller()->StopWatching();
  // An hour, because the wait for the batch further down runs the event loop, where the timer's
  // own ticks would spoil the count.
  m->EditTimer->SetInterval(3600 * 1000);  // ticks by hand only
  QVERIFY(OpenMenuOver(m, L));
  const QString path = target_->path() + "/late.txt";
  QVERIFY(Write(path, "x"));
  // The file is on disk, but the pane has not been told of it. The search looks in the pane, so
  // the two ticks that follow fail.
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, path);
  m->EditTimer->Tick();
  m->EditTimer->Tick();
  QCOMPARE(m->EditTimer->Tag(), 2);
  QVERIFY(MenusDetached());
  TKernelChangeBatch batch;
  batch.rawFolder = QFile::encodeName(target_->path());
  batch.folder = target_->path();
  batch.names << "late.txt";
  L->Controller()->KernelChangesNotified(batch);
  // The pane takes in the batch through the event loop; the third tick makes sense only after
  // that.
  QTRY_VERIFY(L->FindNode(path));
  m->EditTimer->Tick();
  // Still 2: Tag counts the failed searches, and a successful one does not raise it.
  QCOMPARE(m->EditTimer->Tag(), 2);
  QVERIFY(!m->EditTimer->Enabled());
  QVERIFY(MenusAttached(m));
  QVERIFY(SelectedAndEditing(L, path));
}

void TestNewItem::delayedBatchIsStillFound() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV23;
  QVERIFY(ShowFolder(L, target_->path()));
  L->Controller()->StopWatching();
  QVERIFY(OpenMenuOver(m, L));
  Chose("Folder");
  const QString path = target_->path() + "/New Folder";
  // The real timer searches; the batch comes only after a search failed.
  QTRY_VERIFY_WITH_TIMEOUT(m->EditTimer->Tag() >= 1, 5000);
  QVERIFY(!L->FindNode(path));
  TKernelChangeBatch batch;
  batch.rawFolder = QFile::encodeName(target_->path());
  batch.folder = target_->path();
  batch.names << "New Folder";
  L->Controller()->KernelChangesNotified(batch);
  QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, path), 5000);
  // At 20 the wait would have given up, so a smaller value shows that the item was found while it
  // was still running.
  QVERIFY(m->EditTimer->Tag() < 20);
  QVERIFY(MenusAttached(m));
}

// In the first column "computer", "read-only", "full" and "long" are cases that the test knows by
// name; a value that starts with a slash is the folder to show. The messages are parts of the
// whole text.
void TestNewItem::nothingIsCreated_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("message");
  QTest::newRow("Computer") << "computer"
                            << "Folder"
                            << "Nothing can be created in “Computer”: it is not a folder on disk.";
  QTest::newRow("a read-only file system") << "read-only"
                                           << "Folder"
                                           << "is on a read-only file system";
  QTest::newRow("a folder the user may not write") << "/sys"
                                                   << "Text Document"
                                                   << "You may not create items in “/sys”";
  QTest::newRow("a full disk") << "full"
                               << "Budget"
                               << "There is not enough space on the disk";
  // The template's file name, 251 letters and ".txt", is just 255 bytes and can be written. The
  // new item's name has "New " in front, which makes 259 and is over the limit.
  QTest::newRow("a name too long") << "long" << QString(251, u'L') << "is too long";
}

void TestNewItem::nothingIsCreated() {
  QFETCH(QString, where);
  QFETCH(QString, caption);
  QFETCH(QString, message);
  QVERIFY(Write(account_.TemplatesFolder() + "/Budget.ods", "budget"));
  QVERIFY(Write(account_.TemplatesFolder() + u'/' + QString(251, u'L') + ".txt", "long"));
  QVERIFY(TTestAccount::Rescanned());
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV12;
  // Taken after the templates are written, to show later that a refused creation did not put the
  // item in the home folder instead.
  const QStringList homeBefore = Entries(account_.Home());
  if (where == "computer") {
    // "Computer" has no path on disk, so ShowFolder cannot be used for it.
    L->BrowseTo(TNamespace::Computer());
    QVERIFY(Listed(L));
  } else {
    QVERIFY(ShowFolder(L, where.startsWith(u'/') ? where : target_->path()));
  }
  QVERIFY(OpenMenuOver(m, L));
  // A failing disk: the creations run on a queue of the test's, whose
  // questions (retry after a full disk?) are answered with Skip.
  auto failing = std::make_shared<TFailingFs>();
  failing->error = where == "read-only" ? EROFS : ENOSPC;
  FileOperations failingOps(failing);
  // Without an answer the operation would stay waiting for one, and the menu would remain busy.
  connect(&failingOps, &FileOperations::questionAsked, this,
          [](quint64, const FileOpQuestion& q) { q.Answer(FileOpAnswer::Skip); });
  // The other rows fail for reasons of their own and must go through the program's usual
  // operations.
  if (where == "full" || where == "read-only") SetProgramFileOperations(&failingOps);
  // A failed check leaves the function early, and failingOps is a local object. The guard is
  // declared after it and so runs before it is destroyed, leaving the program no pointer to a dead
  // queue.
  const auto restore = qScopeGuard([] { SetProgramFileOperations(nullptr); });
  Chose(caption);
  QTRY_VERIFY_WITH_TIMEOUT(MenusAttached(m) && !m->GetNewMenu()->Busy(), 5000);
  // On a failure the message that was really shown is printed.
  QVERIFY2(L->MessageText().contains(message), qPrintable(L->MessageText()));
  QVERIFY(!m->EditTimer->Enabled());
  QVERIFY(Entries(target_->path()).isEmpty());  // nothing, not even a temporary file
  QCOMPARE(Entries(account_.Home()), homeBefore);
  QVERIFY(main_.Boxes().isEmpty());
  // The menu keeps working: a folder where one can be made.
  SetProgramFileOperations(nullptr);
  // The same pane must recover: with the usual operations back, a new folder is made and opened
  // for renaming.
  QVERIFY(ShowFolder(L, target_->path()));
  QVERIFY(OpenMenuOver(m, L));
  Chose("Folder");
  QTRY_VERIFY_WITH_TIMEOUT(SelectedAndEditing(L, target_->path() + "/New Folder"), 5000);
}

void TestNewItem::shortcutDialogMakesALink() {
  TMain* m = main_.Get();
  TVirtualExplorerListviewEx* L = m->LV12;
  QVERIFY(ShowFolder(L, target_->path()));
  const QString linkTarget = account_.TemplatesFolder();
  // Cancelled first, then accepted. The folder holds exactly one entry at the end, so the
  // cancelled round made nothing.
  for (const bool accept : {false, true}) {
    QVERIFY(OpenMenuOver(m, L));
    Chose("Shortcut");
    TNewShortcutDialog* dialog = nullptr;
    // The assignment sits inside the condition because the dialog may appear late, so each attempt
    // looks for it again. isVisible() turns down one that has been closed.
    QTRY_VERIFY((dialog = m->findChild<TNewShortcutDialog*>()) != nullptr && dialog->isVisible());
    QVERIFY(m->GetNewMenu()->Busy());
    dialog->SetTarget(linkTarget);
    // The suggested name is the last part of the target's path; the name set next must win over
    // it.
    QCOMPARE(dialog->LinkName(), QStringLiteral("Templates"));
    dialog->SetLinkName("My templates");
    accept ? dialog->accept() : dialog->reject();
    // Whether accepted or cancelled, the dialog must give the menus back, or the next round could
    // not open one.
    QTRY_VERIFY(MenusAttached(m) && !m->GetNewMenu()->Busy());
  }
  const QString link = target_->path() + "/My templates";
  QCOMPARE(QFileInfo(link).symLinkTarget(), linkTarget);
  QCOMPARE(Entries(target_->path()), QStringList{"My templates"});
  // The user named it already: no rename is opened.
  QVERIFY(!m->EditTimer->Enabled());
  QVERIFY(L->MessageText().isEmpty());
}

// The handler is given a path where nothing exists, which starts a wait that no search can end.
// During it the menu must stay shut over all panes, not only over the one it was opened on. The
// timer is stopped by hand at the end.
void TestNewItem::noMenuWhileWaiting() {
  TMain* m = main_.Get();
  QVERIFY(ShowFolder(m->LV11, target_->path()));
  QVERIFY(OpenMenuOver(m, m->LV11));
  m->NewMenuAfterFileCreate(m->GetNewMenu(), nullptr, target_->path() + "/x");
  for (auto* L : ListViews) QVERIFY(!OpenMenuOver(m, L));
  m->EditTimer->SetEnabled(false);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNewItem)

#include "tst_newitem.moc"
