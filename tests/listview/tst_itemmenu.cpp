// The item menu, the clipboard, paste, trash, delete, undo, links, copy
// path, properties and opening with applications, on temporary trees with
// the program's file-operation queue replaced by one of the test's own.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "PaneFixture.h"
#include "platform/shell/core/Applications.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/view/OpenWithDialog.h"
#include "platform/shell/view/PropertiesDialog.h"

namespace {

// Desktop entries and defaults of the test's own, read by GIO: set before
// anything asks GIO about applications.
std::unique_ptr<QTemporaryDir> xdg;

// Makes the missing parent folders first, since opening a file for writing does not create them.
// The result is true only if the file opened and took every byte of the text.
bool WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Builds a private data and config folder and points the XDG variables at them. GLib reads these
// variables once and keeps the answer, which is why this must run before the application object
// exists. The folder is held by a global, so the entries stay on disk for the whole run.
void SetUpApplications() {
  xdg = std::make_unique<QTemporaryDir>();
  const QString data = xdg->filePath(QStringLiteral("data"));
  const QString config = xdg->filePath(QStringLiteral("config"));
  // A viewer that starts (true(1)), and one whose start fails: its working
  // folder does not exist.
  WriteText(data + QStringLiteral("/applications/hexapane-test-viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Hexapane Test Viewer\nExec=true %F\n"
            "MimeType=text/plain;text/markdown;\n");
  WriteText(data + QStringLiteral("/applications/hexapane-test-broken.desktop"),
            "[Desktop Entry]\nType=Application\nName=Hexapane Broken Viewer\nExec=true %f\n"
            "Path=/nonexistent/hexapane-test\nMimeType=text/markdown;\n");
  // Both viewers claim text/markdown, and the broken one is made its default; text/plain gets the
  // one that starts. Opening a Markdown file therefore fails in a known way, while a text file has
  // a working default.
  WriteText(config + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\ntext/plain=hexapane-test-viewer.desktop\n"
            "text/markdown=hexapane-test-broken.desktop\n");
  qputenv("XDG_DATA_HOME", data.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
}

// Sends the context menu event straight to the viewport, with the item's centre in viewport and in
// screen coordinates. sendEvent returns after the event is handled, so callers can look for the
// menu on the next line.
void RightClick(QAbstractItemView* view, const QModelIndex& index) {
  const QPoint at = view->visualRect(index).center();
  QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &e);
}

// Gives the object names of the entries that are enabled, or of those that are not. Object names
// are compared rather than the visible texts, so a changed label does not break the tests that use
// this.
QStringList Entries(QMenu* menu, bool enabled) {
  QStringList names;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled() == enabled) names << a->objectName();
  return names;
}

QStringList Sorted(QStringList l) {
  l.sort();
  return l;
}

// Asks for the current view at each press, so the key reaches the right widget after a change of
// view style.
void Press(TVirtualExplorerListviewEx* lv, Qt::Key key, Qt::KeyboardModifiers mods) {
  QTest::keyClick(lv->CurrentView(), key, mods);
}

// Replaces the selection and puts the focus on the first path. With an empty list the selection is
// cleared and the focus stays where it was.
void Select(TVirtualExplorerListviewEx* lv, const QStringList& paths) {
  lv->ClearSelection();
  for (const QString& p : paths) lv->SetSelected(lv->FindNode(p), true);
  if (!paths.isEmpty()) lv->SetFocusedNode(lv->FindNode(paths.first()));
}

}  // namespace

// Each test opens panes on the temporary tree, acts by key, by menu or through Commands(), and
// then checks the disk, the clipboard or the pane's message. File operations go through ops_,
// which init installs as the program's queue. A test that waits for one makes a QSignalSpy on its
// finished signal before starting it, then calls Finished. Since Finished returns at once when the
// spy already holds a signal, a spy used twice must be cleared in between.
class TestItemMenu : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void menuEntries_data();
  void menuEntries();
  void copyOrCutThenPaste_data();
  void copyOrCutThenPaste();
  void pasteOtherPrograms_data();
  void pasteOtherPrograms();
  void pasteRefused_data();
  void pasteRefused();
  void deleteAsks_data();
  void deleteAsks();
  void trashThenUndo();
  void renameThenUndo();
  void createLinkBeside();
  void copyPath();
  void selectAllInEveryStyle();
  void properties_data();
  void properties();
  void openWithListsTheDefaultFirst();
  void failingLaunchIsReported();
  void otherApplicationIsRemembered_data();
  void otherApplicationIsRemembered();

 private:
  // Waits for the test queue's next operation to end.
  bool Finished(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(5000); }
  QString Path(const QString& name) const { return tree_.Path(name); }

  TFolderTree tree_;
  // A second folder beside the tree: the target of pastes, and the place of the queue's Trash
  // folder.
  std::unique_ptr<QTemporaryDir> other_;
  // Installed as the program's queue from init to cleanup, except while pasteRefused puts a
  // read-only one in its place.
  std::unique_ptr<FileOperations> ops_;
};

void TestItemMenu::init() {
  QVERIFY(tree_.Make());
  other_ = std::make_unique<QTemporaryDir>();
  QVERIFY(other_->isValid());
  ops_ = std::make_unique<FileOperations>();
  // Set before the queue is installed, so trashed files land in the test's own folder and not in
  // the user's trash.
  ops_->SetHomeTrash(other_->filePath(QStringLiteral("Trash")).toLocal8Bit());
  // Questions (conflicts, errors) would wait for an answer: skip them.
  connect(ops_.get(), &FileOperations::questionAsked, this,
          [](quint64, const FileOpQuestion& q) { q.Answer(FileOpAnswer::Skip); });
  SetProgramFileOperations(ops_.get());
  // The clipboard belongs to the whole process and would carry the files of the test before.
  QGuiApplication::clipboard()->clear();
}

void TestItemMenu::cleanup() {
  // The program lets go of the queue before it is destroyed, and the queue goes before the folder
  // its trash is in. The panes are locals of the test functions and are gone by now.
  SetProgramFileOperations(nullptr);
  ops_.reset();
  other_.reset();
  tree_.Remove();
}

void TestItemMenu::menuEntries_data() {
  QTest::addColumn<QString>("folder");  // "" the tree, else a special folder
  QTest::addColumn<QStringList>("selected");
  QTest::addColumn<QStringList>("enabled");
  // What a file and a folder have in common. A file adds OpenWith to these; a folder adds Paste,
  // CalculateSizes, TerminalHere and Bookmark but not OpenWith.
  const QStringList all{QStringLiteral("Open"),       QStringLiteral("Cut"),
                        QStringLiteral("Copy"),       QStringLiteral("CreateLink"),
                        QStringLiteral("Rename"),     QStringLiteral("Trash"),
                        QStringLiteral("Delete"),     QStringLiteral("CopyPath"),
                        QStringLiteral("Properties"), QStringLiteral("Compress")};
  QStringList file = all;
  file << QStringLiteral("OpenWith");
  QStringList folder = all;
  folder << QStringLiteral("Paste") << QStringLiteral("CalculateSizes")
         << QStringLiteral("TerminalHere") << QStringLiteral("Bookmark");
  // Several items are renamed together, by rules.
  QStringList several = file;
  // Starting from the file's entries, Rename is exchanged for BatchRename, so the number of
  // enabled entries stays 11.
  several.removeOne(QStringLiteral("Rename"));
  several << QStringLiteral("BatchRename");
  QTest::newRow("file") << QString() << QStringList{"beta.txt"} << file;
  QTest::newRow("folder") << QString() << QStringList{"alpha"} << folder;
  QTest::newRow("several") << QString() << QStringList{"beta.txt", "charlie.txt"} << several;
  // A drive is a place: it opens, pastes into, shows its path and its
  // properties, but is not cut, copied, linked, renamed or deleted.
  QTest::newRow("Computer root") << QStringLiteral("Computer") << QStringList{}
                                 << QStringList{"Open",     "Paste",      "TerminalHere",
                                                "CopyPath", "Properties", "Bookmark"};
}

void TestItemMenu::menuEntries() {
  QFETCH(QString, folder);
  QFETCH(QStringList, selected);
  QFETCH(QStringList, enabled);
  // Something to paste, so that Paste shows whether it is offered.
  auto* data = new QMimeData;
  EncodeClipboardFiles({{Path(QStringLiteral("echo.txt")).toLocal8Bit()}, false}, data);
  // The clipboard takes ownership of the data, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);

  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  if (folder == QLatin1String("Computer")) {
    lv->BrowseTo(TNamespace::Computer());
    QVERIFY(Listed(lv.get()));
    QVERIFY(lv->Model()->rowCount() > 0);
    // The first drive.
    lv->ClearSelection();
    const PVirtualNode drive(QPersistentModelIndex(lv->Model()->index(0, 0)));
    lv->SetSelected(drive, true);
    lv->SetFocusedNode(drive);
    // The row's list is empty because the drives differ from machine to machine. One empty entry
    // stands for the drive, so the size check at the end expects one selected item.
    selected = {QString()};
  } else {
    // Changes the names in place to full paths, which is what FindNode is asked for.
    for (QString& s : selected) s = Path(s);
    Select(lv.get(), selected);
  }
  // Added to the options already set, not put in their place.
  lv->TreeOptions()->SetVETShellOptions(lv->TreeOptions()->VETShellOptions() + toContextMenus);
  QVERIFY(lv->FocusedNode());
  RightClick(lv->CurrentView(), lv->FocusedNode().Index());
  // Owned here, so the menu is deleted even when a failed check returns early. As it is declared
  // after the pane, it also goes before it.
  std::unique_ptr<QMenu> menu(lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));
  QVERIFY(menu);
  QCOMPARE(menu->defaultAction()->objectName(), QStringLiteral("Open"));
  // Both lists are sorted: the test fixes which entries are enabled, not their order in the menu.
  QCOMPARE(Sorted(Entries(menu.get(), true)), Sorted(enabled));
  // The selection is what the menu acts on: it stayed.
  QCOMPARE(lv->SelectedNodes().size(), selected.size());
}

void TestItemMenu::copyOrCutThenPaste_data() {
  QTest::addColumn<bool>("cut");
  QTest::newRow("copy") << false;
  QTest::newRow("cut") << true;
}

// Presses the real keys in two panes, one on the tree and one on the empty folder, and looks at
// the clipboard between them. After the paste both items are in the target; whether they are still
// in the tree tells a copy from a cut.
void TestItemMenu::copyOrCutThenPaste() {
  QFETCH(bool, cut);
  Pane from = OpenPane(tree_.Root());
  Pane to = OpenPane(other_->path());
  QVERIFY(from && to);
  Select(from.get(), {Path(QStringLiteral("beta.txt")), Path(QStringLiteral("alpha"))});
  Press(from.get(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data);
  // The GNOME format starts with a line holding the verb, with the URLs on the lines after it.
  QCOMPARE(data->data(QString::fromLatin1(kGnomeCopiedFilesMime)).split('\n').first(),
           cut ? QByteArray("cut") : QByteArray("copy"));
  // KDE marks a cut in a format of its own, "1" for cut and "0" for copy, beside the list of URLs.
  QCOMPARE(data->data(QString::fromLatin1(kKdeCutSelectionMime)),
           cut ? QByteArray("1") : QByteArray("0"));

  QSignalSpy done(ops_.get(), &FileOperations::finished);
  Press(to.get(), Qt::Key_V, Qt::ControlModifier);
  QVERIFY(Finished(done));
  const QDir target(other_->path());
  QVERIFY(target.exists(QStringLiteral("beta.txt")));
  // The subfolder shows that alpha arrived with its contents and not as an empty folder.
  QVERIFY(target.exists(QStringLiteral("alpha/inner")));
  QCOMPARE(QFile::exists(Path(QStringLiteral("beta.txt"))), !cut);
  QCOMPARE(QFile::exists(Path(QStringLiteral("alpha"))), !cut);
  // A cut is pasted once: the clipboard is emptied after the move.
  const QMimeData* after = QGuiApplication::clipboard()->mimeData();
  // A null result counts as an empty clipboard, so a cut passes either way.
  QCOMPARE(after && after->hasFormat(QString::fromLatin1(kUriListMime)), !cut);
  QVERIFY(to->MessageText().isEmpty());
}

void TestItemMenu::pasteOtherPrograms_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QByteArray>("payload");
  QTest::addColumn<bool>("moved");
  // "URL" is replaced with the file's real URL in the test, as the temporary path is not known
  // here. A plain URI list carries no verb and is taken as a copy.
  QTest::newRow("uri-list") << QString::fromLatin1(kUriListMime) << QByteArray("URL\r\n") << false;
  QTest::newRow("GNOME copy") << QString::fromLatin1(kGnomeCopiedFilesMime)
                              << QByteArray("copy\nURL") << false;
  QTest::newRow("GNOME cut") << QString::fromLatin1(kGnomeCopiedFilesMime) << QByteArray("cut\nURL")
                             << true;
  // The empty format name selects the branch that sets two formats, since a KDE cut is a URI list
  // plus a separate mark.
  QTest::newRow("KDE cut") << QString() << QByteArray("URL\r\n") << true;
}

// Writes the clipboard bytes by hand instead of through EncodeClipboardFiles, so reading is tested
// against the formats themselves and not against the program's own writer.
void TestItemMenu::pasteOtherPrograms() {
  QFETCH(QString, format);
  QFETCH(QByteArray, payload);
  QFETCH(bool, moved);
  const QByteArray source = Path(QStringLiteral("charlie.txt")).toLocal8Bit();
  payload.replace("URL", PathToFileUrl(source));
  auto* data = new QMimeData;
  if (format.isEmpty()) {
    data->setData(QString::fromLatin1(kUriListMime), payload);
    data->setData(QString::fromLatin1(kKdeCutSelectionMime), "1");
  } else {
    data->setData(format, payload);
  }
  QGuiApplication::clipboard()->setMimeData(data);
  Pane to = OpenPane(other_->path());
  QVERIFY(to);
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  QVERIFY(to->Commands()->Paste());
  QVERIFY(Finished(done));
  // 200 bytes is the size of charlie.txt in the tree, so the content came over and not just the
  // name.
  QCOMPARE(QFileInfo(other_->filePath(QStringLiteral("charlie.txt"))).size(), 200);
  QCOMPARE(QFile::exists(QString::fromLocal8Bit(source)), !moved);
}

namespace {

// Every folder refuses writes, as a read-only mount would.
class TReadOnlyFileSystem : public FileSystem {
 public:
  int Access(const QByteArray& path, int mode) override {
    // Any mode that includes W_OK is refused with a negative errno value; the rest goes to the
    // real file system. R_OK | W_OK gives -EROFS, while R_OK alone is answered as usual.
    return (mode & W_OK) ? -EROFS : FileSystem::Access(path, mode);
  }
};

}  // namespace

// The third row leaves the place empty, which means the ordinary writable folder: there the
// clipboard's plain text is the reason for the refusal. Each message is a fragment to be found in
// the pane's text.
void TestItemMenu::pasteRefused_data() {
  QTest::addColumn<QString>("where");
  QTest::addColumn<bool>("clipboardFiles");
  QTest::addColumn<QString>("message");
  QTest::newRow("Computer") << QStringLiteral("Computer") << true
                            << QStringLiteral("Nothing can be pasted into Computer");
  QTest::newRow("read-only folder")
      << QStringLiteral("read-only") << true << QStringLiteral("is read-only");
  QTest::newRow("no files on the clipboard")
      << QString() << false << QStringLiteral("holds no files");
}

// Presses Ctrl+V where a paste cannot work and expects a message and no new file. The key is used
// rather than Commands()->Paste(), so the way from the key to the message is covered as well.
void TestItemMenu::pasteRefused() {
  QFETCH(QString, where);
  QFETCH(bool, clipboardFiles);
  QFETCH(QString, message);
  auto* data = new QMimeData;
  if (clipboardFiles)
    EncodeClipboardFiles({{Path(QStringLiteral("echo.txt")).toLocal8Bit()}, false}, data);
  else
    data->setText(QStringLiteral("just text"));
  QGuiApplication::clipboard()->setMimeData(data);
  // Made on the stack with the refusing file system, and declared before the pane so that it
  // outlives it.
  FileOperations readOnly(std::make_shared<TReadOnlyFileSystem>());
  if (where == QLatin1String("read-only")) SetProgramFileOperations(&readOnly);
  Pane lv = OpenPane(other_->path());
  QVERIFY(lv);
  if (where == QLatin1String("Computer")) {
    lv->BrowseTo(TNamespace::Computer());
    QVERIFY(Listed(lv.get()));
  }
  Press(lv.get(), Qt::Key_V, Qt::ControlModifier);
  QTRY_VERIFY2(lv->MessageText().contains(message), qPrintable(lv->MessageText()));
  QVERIFY(!QFile::exists(other_->filePath(QStringLiteral("echo.txt"))));
  // The test's usual queue is put back before readOnly goes out of scope, or the program would be
  // left pointing at a destroyed object.
  SetProgramFileOperations(ops_.get());
}

// A single item is named in the question, in quotation marks; several are only counted, as in "3
// items" for two files and a folder.
void TestItemMenu::deleteAsks_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<bool>("yes");
  QTest::addColumn<QString>("named");
  QTest::newRow("one, no") << QStringList{"beta.txt"} << false << QStringLiteral("“beta.txt”");
  QTest::newRow("one, yes") << QStringList{"alpha"} << true << QStringLiteral("“alpha”");
  QTest::newRow("several, yes") << QStringList{"beta.txt", "delta", "echo.txt"} << true
                                << QStringLiteral("3 items");
}

void TestItemMenu::deleteAsks() {
  QFETCH(QStringList, names);
  QFETCH(bool, yes);
  QFETCH(QString, named);
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  QStringList questions;
  // Answers in place of a dialog, which would wait for a user, and keeps each question for the
  // checks below.
  lv->OnConfirm = [&](const QString& q) {
    questions << q;
    return yes;
  };
  QStringList paths;
  for (const QString& n : names) paths << Path(n);
  Select(lv.get(), paths);
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  Press(lv.get(), Qt::Key_Delete, Qt::ShiftModifier);
  // One question for the whole selection, also when three items are deleted.
  QCOMPARE(questions.size(), 1);
  QVERIFY2(questions.first().contains(named), qPrintable(questions.first()));
  // After a "no" there is no operation to wait for; the queue must then simply be empty.
  if (yes) QVERIFY(Finished(done));
  QCOMPARE(ops_->Pending(), 0);
  for (const QString& p : paths) QCOMPARE(QFileInfo::exists(p), !yes);
  // For good: nothing went to the trash.
  QVERIFY(!QDir(other_->filePath(QStringLiteral("Trash/files"))).exists() ||
          QDir(other_->filePath(QStringLiteral("Trash/files"))).isEmpty());
}

// Takes one file through trash, undo, redo, undo and redo, checking the disk and the wording on
// the way. The second undo is there to give Ctrl+Y something to redo after Ctrl+Shift+Z has used
// up the first.
void TestItemMenu::trashThenUndo() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  Select(lv.get(), {Path(QStringLiteral("Bravo.md"))});
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  Press(lv.get(), Qt::Key_Delete, Qt::NoModifier);
  QVERIFY(Finished(done));
  QVERIFY(!QFile::exists(Path(QStringLiteral("Bravo.md"))));
  // The trashed file keeps its name under "files", the folder the trash specification sets for
  // contents.
  QVERIFY(QFile::exists(other_->filePath(QStringLiteral("Trash/files/Bravo.md"))));
  // The item menu names what Ctrl+Z takes back.
  lv->TreeOptions()->SetVETShellOptions(lv->TreeOptions()->VETShellOptions() + toContextMenus);
  RightClick(lv->CurrentView(), lv->FindNode(Path(QStringLiteral("beta.txt"))).Index());
  std::unique_ptr<QMenu> menu(lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));
  QVERIFY(menu);
  QAction* undo = menu->findChild<QAction*>(QStringLiteral("Undo"));
  QVERIFY(undo && undo->isEnabled());
  // The text after the tab is the shortcut, which Qt menus draw in a column of its own.
  QCOMPARE(undo->text(), QStringLiteral("Undo Move to Trash of “Bravo.md”\tCtrl+Z"));
  menu.reset();
  // Without this the signal from the move to the trash would satisfy the next Finished before the
  // undo had ended.
  done.clear();
  Press(lv.get(), Qt::Key_Z, Qt::ControlModifier);
  // The key says what it does, as it does it.
  QCOMPARE(lv->MessageText(), QStringLiteral("Undo Move to Trash of “Bravo.md”"));
  QVERIFY(Finished(done));
  // The size shows that the file itself came back, and not an empty one of the same name.
  QCOMPARE(QFileInfo(Path(QStringLiteral("Bravo.md"))).size(), 3000);
  // Nothing more to undo, and the pane says so.
  Press(lv.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(lv->MessageText().contains(QStringLiteral("nothing to undo")));
  // Redo does it again, with either key.
  done.clear();
  Press(lv.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(lv->MessageText(), QStringLiteral("Redo Move to Trash of “Bravo.md”"));
  QVERIFY(Finished(done));
  QVERIFY(!QFile::exists(Path(QStringLiteral("Bravo.md"))));
  done.clear();
  Press(lv.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(Finished(done));
  done.clear();
  Press(lv.get(), Qt::Key_Y, Qt::ControlModifier);
  QVERIFY(Finished(done));
  QVERIFY(!QFile::exists(Path(QStringLiteral("Bravo.md"))));
}

// Renames through Commands() and waits for the model's renamed signal, then takes it back with
// Ctrl+Z and waits for the queue. The node must be found under the new name before the undo
// starts.
void TestItemMenu::renameThenUndo() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  QSignalSpy renamed(lv->Model(), &FolderModel::renamed);
  QVERIFY(lv->Commands()->Rename(lv->FindNode(Path(QStringLiteral("echo.txt"))).Index(),
                                 QStringLiteral("foxtrot.txt")));
  QVERIFY(renamed.wait(5000));
  QVERIFY(lv->FindNode(Path(QStringLiteral("foxtrot.txt"))));
  QVERIFY(QFile::exists(Path(QStringLiteral("foxtrot.txt"))));
  // Made after the rename has ended, so that it counts the undo.
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  Press(lv.get(), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(Finished(done));
  QVERIFY(QFile::exists(Path(QStringLiteral("echo.txt"))));
  QVERIFY(!QFile::exists(Path(QStringLiteral("foxtrot.txt"))));
}

// Makes links to the same file twice without selecting it again. Both must point at beta.txt, so
// the first new link must not have taken over the selection. The second name gets its number
// before the extension: "Link to beta (2).txt".
void TestItemMenu::createLinkBeside() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  Select(lv.get(), {Path(QStringLiteral("beta.txt"))});
  QSignalSpy done(ops_.get(), &FileOperations::finished);
  lv->Commands()->CreateLinks();
  QVERIFY(Finished(done));
  done.clear();
  lv->Commands()->CreateLinks();
  QVERIFY(Finished(done));
  for (const QString& name :
       {QStringLiteral("Link to beta.txt"), QStringLiteral("Link to beta (2).txt")}) {
    const QFileInfo link(Path(name));
    QVERIFY2(link.isSymLink(), qPrintable(name));
    QCOMPARE(link.symLinkTarget(), Path(QStringLiteral("beta.txt")));
  }
}

void TestItemMenu::copyPath() {
  // A name that is not UTF-8 cannot be text; its URL keeps the bytes.
  const QByteArray raw = Path(QStringLiteral("caf")).toLocal8Bit() + "\xe9.txt";
  // Created with the system call, since a QString cannot be relied on to carry the lone byte 0xE9
  // through to the file name unchanged.
  const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
  QVERIFY(fd >= 0);
  ::close(fd);
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  lv->ClearSelection();
  lv->SetSelected(lv->FindNode(Path(QStringLiteral("beta.txt"))), true);
  // FindNode is given text, which cannot spell this name, so the item is looked up by its raw
  // bytes.
  lv->SetSelected(PVirtualNode(QPersistentModelIndex(lv->Model()->IndexOfPath(raw))), true);
  QCOMPARE(lv->SelectedNodes().size(), 2);
  lv->Commands()->CopyPathToClipboard();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Only the first line is compared, as the second path has no exact form as text.
  QVERIFY(data->text().startsWith(Path(QStringLiteral("beta.txt")) + u'\n'));
  const std::optional<ClipboardFiles> files = DecodeClipboardFiles(data);
  QVERIFY(files);
  // Decoding the clipboard must give back the same bytes, including 0xE9.
  QVERIFY(files->paths.contains(raw));
  ::unlink(raw.constData());  // QTemporaryDir cannot remove a name that is not UTF-8
}

void TestItemMenu::selectAllInEveryStyle() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  // The style may change which widget is the current view, so Ctrl+A is tried in each of these
  // five.
  for (TViewStyleEx style : {vsxIcon, vsxSmallIcon, vsxList, vsxReport, vsxThumbs}) {
    lv->SetViewStyle(style);
    lv->ClearSelection();
    Press(lv.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(lv->SelectedNodes().size(), lv->Model()->rowCount());
  }
}

// The size is the sum of the file contents: 5000 + 100 = 5100 for alpha, without its subfolder. A
// single file has nothing to contain, so that field is expected empty.
void TestItemMenu::properties_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<qint64>("bytes");
  QTest::addColumn<QString>("contains");
  QTest::newRow("file") << QStringLiteral("charlie.txt") << qint64(200) << QString();
  // alpha/inner/ and alpha/inner/big (5000 bytes), alpha/small (100).
  QTest::newRow("folder") << QStringLiteral("alpha") << qint64(5100)
                          << QStringLiteral("2 files, 1 folder");
}

void TestItemMenu::properties() {
  QFETCH(QString, name);
  QFETCH(qint64, bytes);
  QFETCH(QString, contains);
  // Formatted with the default locale, because the digit grouping differs: 5100 is "5,100" in
  // English.
  const QString size = QLocale().toString(bytes) + QStringLiteral(" bytes");
  QVERIFY(WriteFile(Path(QStringLiteral("alpha/inner/big")), 5000));
  QVERIFY(WriteFile(Path(QStringLiteral("alpha/small")), 100));
  // Read and write for the owner and read for the group is 4+2, 4 and 0, the 0640 expected further
  // down.
  QVERIFY(QFile::setPermissions(Path(QStringLiteral("charlie.txt")),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  Select(lv.get(), {Path(name)});
  Press(lv.get(), Qt::Key_Return, Qt::AltModifier);
  auto* dialog = lv->findChild<TPropertiesDialog*>();
  QVERIFY(dialog);
  QVERIFY(dialog->isVisible() && !dialog->isModal());
  // The dialog is already open while the total is being counted, so the size is compared only once
  // it is done.
  QTRY_VERIFY(dialog->TotalDone());
  QCOMPARE(dialog->FieldText(QStringLiteral("Name")), name);
  QCOMPARE(dialog->FieldText(QStringLiteral("Location")), tree_.Root());
  QVERIFY2(dialog->FieldText(QStringLiteral("Size")).contains(size),
           qPrintable(dialog->FieldText(QStringLiteral("Size"))));
  QCOMPARE(dialog->FieldText(QStringLiteral("Contains")), contains);
  // The owner's name is polled for, as it may be filled in after the dialog shows.
  QTRY_VERIFY(!dialog->FieldText(QStringLiteral("Owner")).isEmpty());
  QVERIFY(!dialog->FieldText(QStringLiteral("Modified")).isEmpty());
  QVERIFY(!dialog->FieldText(QStringLiteral("Group")).isEmpty());
  if (name == QLatin1String("charlie.txt"))
    QCOMPARE(dialog->FieldText(QStringLiteral("Permissions")), QStringLiteral("rw-r----- (0640)"));
  delete dialog;
}

// Follows the default application from the type, through the list for that type, to the first
// entry of the "Open with" menu. It is first because mimeapps.list names it for text/plain.
void TestItemMenu::openWithListsTheDefaultFirst() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  const PVirtualNode beta = lv->FindNode(Path(QStringLiteral("beta.txt")));
  const QString mime = beta.Index().data(FolderModel::MimeTypeRole).toString();
  QCOMPARE(mime, QStringLiteral("text/plain"));
  const QList<TApplicationInfo> apps = ApplicationsForType(mime);
  QVERIFY(!apps.isEmpty());
  QCOMPARE(apps.first().id, QStringLiteral("hexapane-test-viewer.desktop"));
  QVERIFY(apps.first().isDefault);

  QString launched;
  QList<QByteArray> launchedPaths;
  // Stands in for the real launch and records what was asked for. The empty string it returns
  // means success, as it does for LaunchApplication below.
  lv->Commands()->OnLaunchApplication = [&](const QString& id, const QList<QByteArray>& paths) {
    launched = id;
    launchedPaths = paths;
    return QString();
  };
  lv->TreeOptions()->SetVETShellOptions(lv->TreeOptions()->VETShellOptions() + toContextMenus);
  Select(lv.get(), {Path(QStringLiteral("beta.txt"))});
  RightClick(lv->CurrentView(), beta.Index());
  std::unique_ptr<QMenu> menu(lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));
  QVERIFY(menu);
  auto* with = menu->findChild<QMenu*>(QStringLiteral("OpenWithMenu"));
  QVERIFY(with);
  QVERIFY(!with->actions().isEmpty());
  // The entries carry the application's id as their object name, so the check does not depend on
  // the displayed name.
  QCOMPARE(with->actions().first()->objectName(), QStringLiteral("hexapane-test-viewer.desktop"));
  with->actions().first()->trigger();
  QCOMPARE(launched, QStringLiteral("hexapane-test-viewer.desktop"));
  QCOMPARE(launchedPaths, QList<QByteArray>{Path(QStringLiteral("beta.txt")).toLocal8Bit()});
  // And GIO really starts it.
  QCOMPARE(LaunchApplication(launched, launchedPaths), QString());
}

void TestItemMenu::failingLaunchIsReported() {
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  // The default for Markdown cannot start (its working folder is missing).
  // The launch runs on a worker: the window goes on, and the failure comes.
  lv->OpenNode(lv->FindNode(Path(QStringLiteral("Bravo.md"))));
  QTRY_VERIFY2(lv->MessageText().startsWith(QStringLiteral("“Bravo.md” could not be opened.")),
               qPrintable(lv->MessageText()));
  QVERIFY(lv->MessageText().contains(QStringLiteral("Hexapane Broken Viewer")));
  // No application at all for a type (unless the machine sets one for
  // any file).
  QVERIFY(WriteFile(Path(QStringLiteral("data.hexapane-unknown")), 3));
  // The file was made after the pane had listed the folder, so the folder is read again before the
  // node is looked up.
  lv->RefreshTree(false);
  QVERIFY(Listed(lv.get()));
  const PVirtualNode unknown = lv->FindNode(Path(QStringLiteral("data.hexapane-unknown")));
  QVERIFY(unknown);
  // Run only where the type really has no default, since the machine's own settings can still
  // supply one.
  if (DefaultApplicationForType(unknown.Index().data(FolderModel::MimeTypeRole).toString())
          .id.isEmpty()) {
    lv->OpenNode(unknown);
    QTRY_VERIFY2(lv->MessageText().contains(QStringLiteral("No application is set")),
                 qPrintable(lv->MessageText()));
  }
  // A folder item still browses.
  lv->OpenNode(lv->FindNode(Path(QStringLiteral("alpha"))));
  QCOMPARE(QString::fromLocal8Bit(lv->RootFolderNamespace().RawPath()),
           Path(QStringLiteral("alpha")));
}

void TestItemMenu::otherApplicationIsRemembered_data() {
  QTest::addColumn<bool>("command");
  QTest::addColumn<bool>("asDefault");
  // A type of its own a row: what one row chose is remembered for good.
  QTest::addColumn<QString>("name");
  QTest::newRow("an application, offered") << false << false << "picture.xcf";
  QTest::newRow("an application, made the default") << false << true << "scene.blend";
  QTest::newRow("a command of the user's") << true << false << "painting.kra";
}

// Picks an application or types a command in the dialog, then asks for the type's applications
// until the choice turns up. Only the row that ticks the box goes on to compare the type's
// default.
void TestItemMenu::otherApplicationIsRemembered() {
  QFETCH(bool, command);
  QFETCH(bool, asDefault);
  QFETCH(QString, name);
  // A type no application is registered for: what is chosen for it shows.
  QVERIFY(WriteFile(Path(name), 3));
  Pane lv = OpenPane(tree_.Root());
  QVERIFY(lv);
  const PVirtualNode node = lv->FindNode(Path(name));
  QVERIFY(node);
  const QString mime = node.Index().data(FolderModel::MimeTypeRole).toString();
  // An empty id means a search by name: a typed command has no id known beforehand, but is
  // expected under the name "true", its first word.
  const auto offered = [&](const QString& id) {
    for (const TApplicationInfo& a : ApplicationsForType(mime))
      if (a.id == id || (id.isEmpty() && a.name == QStringLiteral("true"))) return true;
    return false;
  };
  const QString viewer = QStringLiteral("hexapane-test-viewer.desktop");
  // Checked before the choice is made, or finding it offered afterwards would prove nothing.
  QVERIFY(!offered(command ? QString() : viewer));
  lv->TreeOptions()->SetVETShellOptions(lv->TreeOptions()->VETShellOptions() + toContextMenus);
  Select(lv.get(), {Path(name)});
  RightClick(lv->CurrentView(), node.Index());
  // The menu closes (and goes) as the dialog opens.
  QPointer<QMenu> menu(lv->findChild<QMenu*>(QStringLiteral("ItemMenu")));
  QVERIFY(menu);
  // The pointer turns null if the menu deletes itself, and deleting null does nothing; if a check
  // fails earlier, the menu is still removed.
  const auto removeMenu = qScopeGuard([&] { delete menu.data(); });
  auto* with = menu->findChild<QMenu*>(QStringLiteral("OpenWithMenu"));
  QVERIFY(with);
  QAction* other = with->findChild<QAction*>(QStringLiteral("OtherApplication"));
  QVERIFY(other && other->isEnabled());
  other->trigger();
  TOpenWithDialog* dialog = nullptr;
  // The dialog need not exist when trigger returns, so the lookup is repeated until it finds one.
  QTRY_VERIFY((dialog = lv->findChild<TOpenWithDialog*>()) != nullptr);
  // The type by its description, never its MIME name.
  QVERIFY(!dialog->findChild<QLabel*>()->text().contains(mime));
  if (command) {
    dialog->SetCommand(QStringLiteral("true --hexapane-test"));
  } else {
    // "Test Viewer" fits "Hexapane Test Viewer" but not "Hexapane Broken Viewer", so the working
    // one must be picked.
    dialog->SetFilter(QStringLiteral("Test Viewer"));
    QCOMPARE(dialog->ApplicationId(), viewer);
  }
  // Set before accept, which is when the choices in the dialog take effect.
  dialog->findChild<QCheckBox*>(QStringLiteral("OpenWithDefault"))->setChecked(asDefault);
  dialog->accept();
  // Remembered and started on a worker; offered for the type from now on.
  QTRY_VERIFY_WITH_TIMEOUT(offered(command ? QString() : viewer), 10000);
  if (asDefault) QCOMPARE(DefaultApplicationForType(mime).id, viewer);
  QVERIFY2(!lv->MessageText().contains(QStringLiteral("could not")), qPrintable(lv->MessageText()));
}

#include "TestMain.h"
// Hands over the function that sets the XDG variables, to be run ahead of the application object.
HEXAPANE_TEST_BEFORE_APPLICATION(SetUpApplications)
HEXAPANE_TEST_MAIN(TestItemMenu)

#include "tst_itemmenu.moc"
