// Dropping files onto a pane (from a pane or another program) and the cut
// marks of the clipboard, over temporary folders. Drops are simulated with
// the drag events a window system delivers to the view.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "PaneFixture.h"
#include "platform/shell/fileops/ClipboardFormats.h"
#include "platform/shell/fileops/DropPlan.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/view/ItemDelegate.h"

namespace {

// Builds drag events by hand, sends them to a pane's viewport, and checks both the answer given to
// the drag source and what happened on disk. `init` lays out a source and a destination folder and
// installs a FileOperations for the whole program. An accepted drop hands its work to that object
// and returns, so tests wait for its `finished` signal before they look at files, or check
// `Pending` to see that nothing was started. The tests of the action and of the mount points call
// the planning functions directly, and the last one drives the clipboard instead of a drag.
constexpr Qt::DropActions kAll = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Uses lstat, so a symbolic link counts even when its target is gone, and takes bytes, so names
// that are not UTF-8 can be checked.
bool Exists(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0;
}

bool IsLink(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The caller owns the result. Drag events only point to it, so it must outlive the whole `Drop`
// call.
QMimeData* UriList(const QByteArray& list) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("text/uri-list"), list);
  return data;
}

// Every URL ends with CRLF, the line end of text/uri-list.
QMimeData* FilesData(const QList<QByteArray>& paths) {
  QByteArray list;
  for (const QByteArray& p : paths) list += PathToFileUrl(p) + "\r\n";
  return UriList(list);
}

// Enter, move and drop at `pos`; whether each was accepted.
struct DropReply {
  // Each flag stays false when an earlier step was refused, so `!dropped` alone does not tell
  // which step said no.
  bool entered = false, moved = false, dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

// Follows the order a window system keeps: no move after a refused enter, and a leave instead of a
// drop after a refused move, so the view can end the drag. By default the source offers copy, move
// and link.
DropReply Drop(QAbstractItemView* view, QPoint pos, const QMimeData* data,
               Qt::KeyboardModifiers keys, Qt::DropActions possible = kAll) {
  DropReply r;
  QWidget* vp = view->viewport();
  QDragEnterEvent enter(pos, possible, data, Qt::LeftButton, keys);
  QApplication::sendEvent(vp, &enter);
  r.entered = enter.isAccepted();
  if (!r.entered) return r;
  QDragMoveEvent move(pos, possible, data, Qt::LeftButton, keys);
  QApplication::sendEvent(vp, &move);
  r.moved = move.isAccepted();
  if (!r.moved) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(vp, &leave);
    return r;
  }
  QDropEvent drop(QPointF(pos), possible, data, Qt::LeftButton, keys);
  QApplication::sendEvent(vp, &drop);
  r.dropped = drop.isAccepted();
  // The action the drag source would be told, which can differ from what the program does with the
  // files.
  r.action = drop.dropAction();
  return r;
}

// Eight pixels above the lower edge. This is empty only while the items do not fill the view, as
// with the one or two entries of dest.
QPoint EmptySpace(QAbstractItemView* view) {
  return QPoint(20, view->viewport()->height() - 8);
}

// The item must be in the pane's folder and already listed: the node is found by its full path,
// and without a valid index there is no rectangle to aim at.
QPoint ItemCenter(TVirtualExplorerListviewEx* lv, const QString& name) {
  const PVirtualNode node =
      lv->FindNode(lv->RootFolderNamespace().GetNameForParsing() + u'/' + name);
  return lv->CurrentView()->visualRect(node.Index()).center();
}

}  // namespace

class TestDragDrop : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void chooseAction_data();
  void chooseAction();
  void mountOfPath();
  void dropOnEmptySpace_data();
  void dropOnEmptySpace();
  void dropTargets_data();
  void dropTargets();
  void dropWhereItCameFromDoesNothing();
  void folderIntoItselfRefused();
  void bigDropIsAnsweredAtOnce();
  void otherProgramsUriList();
  void onlyOtherUrlsRefusedWithMessage();
  void computerRefusesDrops();
  void dragNearTheEdgeScrolls();
  void cutMarksFollowTheClipboard();

 private:
  // Bytes of a path below the temporary folder, as lstat and the URL helper take them.
  QByteArray Raw(const QString& rel) const { return QFile::encodeName(dir_->path() + u'/' + rel); }
  // Waits for the one operation the drop started.
  bool Finished(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(5000); }

  std::unique_ptr<QTemporaryDir> dir_;
  // Owned here, while the program holds just a plain pointer to it between `init` and `cleanup`.
  std::unique_ptr<FileOperations> ops_;
};

void TestDragDrop::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  const QDir d(dir_->path());
  QVERIFY(d.mkpath(QStringLiteral("src/folder/inner")));
  QVERIFY(d.mkpath(QStringLiteral("dest/sub")));
  QVERIFY(WriteFile(dir_->path() + QStringLiteral("/src/a.txt"), 5));
  QVERIFY(WriteFile(dir_->path() + QStringLiteral("/dest/file.txt"), 7));
  ops_ = std::make_unique<FileOperations>();
  // Must come before a pane gets a drop, since this is the object whose signal and queue the tests
  // watch.
  SetProgramFileOperations(ops_.get());
}

void TestDragDrop::cleanup() {
  // The pointer is withdrawn before its object dies, and the operations go before the folders they
  // work on.
  SetProgramFileOperations(nullptr);
  ops_.reset();
  dir_.reset();
}

void TestDragDrop::chooseAction_data() {
  QTest::addColumn<int>("keys");
  QTest::addColumn<int>("possible");
  QTest::addColumn<bool>("sameMount");
  QTest::addColumn<int>("expected");
  const int all = int(kAll);
  QTest::newRow("same mount moves") << 0 << all << true << int(Qt::MoveAction);
  QTest::newRow("other mount copies") << 0 << all << false << int(Qt::CopyAction);
  // On the same mount a drop without keys would move, so the copy can come only from Ctrl. The
  // Shift row is the reverse: another mount, where the default is to copy.
  QTest::newRow("ctrl copies") << int(Qt::ControlModifier) << all << true << int(Qt::CopyAction);
  QTest::newRow("shift moves") << int(Qt::ShiftModifier) << all << false << int(Qt::MoveAction);
  QTest::newRow("ctrl+shift links")
      << int(Qt::ControlModifier | Qt::ShiftModifier) << all << true << int(Qt::LinkAction);
  // The same mount asks for a move, but the source offers none, so the choice falls back to
  // copying.
  QTest::newRow("copy only offered") << 0 << int(Qt::CopyAction) << true << int(Qt::CopyAction);
  // A key is an explicit wish: when the source does not offer that action, nothing is chosen in
  // its place.
  QTest::newRow("shift, move not offered")
      << int(Qt::ShiftModifier) << int(Qt::CopyAction) << true << int(Qt::IgnoreAction);
}

void TestDragDrop::chooseAction() {
  QFETCH(int, keys);
  QFETCH(int, possible);
  QFETCH(bool, sameMount);
  QFETCH(int, expected);
  QCOMPARE(int(ChooseDropAction(Qt::KeyboardModifiers(keys), Qt::DropActions(possible), sameMount)),
           expected);
}

void TestDragDrop::mountOfPath() {
  // Mount tables write a space as the octal escape \040, which has to be decoded before paths are
  // compared.
  const QList<QByteArray> points = MountPointsOfTable(
      "/dev/vda / ext4 rw 0 0\n/dev/sdb1 /media/u/USB\\040Stick vfat rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n");
  // Both "/" and the stick contain this path; the longer mount point wins.
  QCOMPARE(MountPointOf("/media/u/USB Stick/a", points), QByteArray("/media/u/USB Stick"));
  // Starts with the same letters, but the next character is "y" and not a slash, so it is a
  // different folder and belongs to "/".
  QCOMPARE(MountPointOf("/media/u/USB Sticky", points), QByteArray("/"));
  QCOMPARE(MountPointOf("/tmp", points), QByteArray("/tmp"));
  // Every source has to share the destination's mount. Here all three paths are on "/"; below,
  // /tmp/b lies on /tmp, and that one path is enough to make the answer no.
  QVERIFY(OnSameMount({"/home/a", "/etc/b"}, "/srv", points));
  QVERIFY(!OnSameMount({"/home/a", "/tmp/b"}, "/srv", points));
}

void TestDragDrop::dropOnEmptySpace_data() {
  QTest::addColumn<int>("keys");
  QTest::addColumn<bool>("sourceStays");
  QTest::addColumn<bool>("link");
  // What the drag source hears: never "move", which would have it delete
  // what it dragged; the move is this program's.
  QTest::addColumn<int>("answer");
  // The temporary tree is on one file system: without keys a drop moves.
  QTest::newRow("no keys: same device moves") << 0 << false << false << int(Qt::CopyAction);
  QTest::newRow("ctrl copies") << int(Qt::ControlModifier) << true << false << int(Qt::CopyAction);
  QTest::newRow("shift moves") << int(Qt::ShiftModifier) << false << false << int(Qt::CopyAction);
  QTest::newRow("ctrl+shift links")
      << int(Qt::ControlModifier | Qt::ShiftModifier) << true << true << int(Qt::LinkAction);
}

void TestDragDrop::dropOnEmptySpace() {
  QFETCH(int, keys);
  QFETCH(bool, sourceStays);
  QFETCH(bool, link);
  QFETCH(int, answer);
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  // Created before the drop, so an operation that ends quickly is still counted.
  QSignalSpy finished(ops_.get(), &FileOperations::finished);
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("src/a.txt"))}));
  const DropReply r = Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(),
                           Qt::KeyboardModifiers(keys));
  QVERIFY(r.dropped);
  QCOMPARE(int(r.action), answer);
  // The drop returns before the files are handled, so the disk may be checked only after this.
  QVERIFY(Finished(finished));
  QVERIFY(finished.at(0).at(1).value<FileOpResult>().Ok());
  QVERIFY(Exists(Raw(QStringLiteral("dest/a.txt"))));
  QCOMPARE(IsLink(Raw(QStringLiteral("dest/a.txt"))), link);
  // Together with the check on dest, this tells a move from a copy: after a move the source is
  // gone.
  QCOMPARE(Exists(Raw(QStringLiteral("src/a.txt"))), sourceStays);
}

void TestDragDrop::dropTargets_data() {
  // A column of this type works because PaneFixture.h declares it as a metatype.
  QTest::addColumn<TViewStyleEx>("style");
  QTest::addColumn<QString>("over");
  QTest::addColumn<QString>("landsIn");
  for (TViewStyleEx style : {vsxReport, vsxIcon}) {
    // The prefix keeps the row names apart, since each row appears once per style.
    const QByteArray s = style == vsxReport ? "details: " : "icons: ";
    QTest::newRow(s + "folder item")
        << style << QStringLiteral("sub") << QStringLiteral("dest/sub");
    // A file is no folder: the drop goes into the pane's folder.
    QTest::newRow(s + "file item") << style << QStringLiteral("file.txt") << QStringLiteral("dest");
  }
}

void TestDragDrop::dropTargets() {
  QFETCH(TViewStyleEx, style);
  QFETCH(QString, over);
  QFETCH(QString, landsIn);
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  // Switched before `CurrentView` is asked, so that the events and the item's position belong to
  // the style under test.
  lv->SetViewStyle(style);
  QSignalSpy finished(ops_.get(), &FileOperations::finished);
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("src/a.txt"))}));
  // Ctrl fixes the action to a copy, so the result does not depend on mounts.
  const DropReply r =
      Drop(lv->CurrentView(), ItemCenter(lv.get(), over), data.get(), Qt::ControlModifier);
  QVERIFY(r.dropped);
  QCOMPARE(r.action, Qt::CopyAction);
  QVERIFY(Finished(finished));
  QVERIFY(Exists(Raw(landsIn + QStringLiteral("/a.txt"))));
}

void TestDragDrop::dropWhereItCameFromDoesNothing() {
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("dest/file.txt"))}));
  // Without keys this would be a move onto itself, with Ctrl a copy beside the original. Neither
  // may happen.
  for (int keys : {0, int(Qt::ControlModifier)}) {
    const DropReply r = Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(),
                             Qt::KeyboardModifiers(keys));
    // Hovering is accepted; it is the drop that is turned down, without a message.
    QVERIFY(r.moved);
    QVERIFY(!r.dropped);
  }
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(lv->MessageText().isEmpty());
  // Also shows that no second file under a new name was made.
  QCOMPARE(QDir(dir_->path() + QStringLiteral("/dest")).entryList(QDir::Files),
           QStringList{QStringLiteral("file.txt")});
}

void TestDragDrop::folderIntoItselfRefused() {
  // Dropped into the pane that shows the folder itself.
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest/sub"));
  QVERIFY(lv);
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("dest"))}));
  // Shift asks for a move, which is why the message speaks of moving. dest would end up inside
  // dest/sub, its own sub-folder.
  const DropReply r =
      Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(), Qt::ShiftModifier);
  QVERIFY(!r.dropped);
  QCOMPARE(ops_->Pending(), 0);
  QCOMPARE(lv->MessageText(), QStringLiteral("The folder “dest” cannot be moved into itself."));
  QVERIFY(QFileInfo(dir_->path() + QStringLiteral("/dest/sub")).isDir());

  // Let go over its own item: no drop there, and nothing said.
  Pane parent = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(parent);
  std::unique_ptr<QMimeData> self(FilesData({Raw(QStringLiteral("dest/sub"))}));
  // Refused at the move step already, so `Drop` sends a leave and no drop event ever arrives. That
  // is why no message appears here, unlike above.
  const DropReply onItself =
      Drop(parent->CurrentView(), ItemCenter(parent.get(), QStringLiteral("sub")), self.get(),
           Qt::NoModifier);
  QVERIFY(!onItself.moved);
  QVERIFY(parent->MessageText().isEmpty());
  QCOMPARE(ops_->Pending(), 0);
}

// 25,000 files, one of them the folder the pane shows: the source is answered
// at once, the planning runs aside, and its refusal is said when it comes.
void TestDragDrop::bigDropIsAnsweredAtOnce() {
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest/sub"));
  QVERIFY(lv);
  QList<QByteArray> paths;
  // These files are never created; the list only has to be long. The folder that causes the
  // refusal comes last.
  for (int i = 0; i < 25000; ++i) paths << Raw(QStringLiteral("src/n%1.txt").arg(i));
  paths << Raw(QStringLiteral("dest"));
  std::unique_ptr<QMimeData> data(FilesData(paths));
  const DropReply r =
      Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(), Qt::ShiftModifier);
  // A short list with the same fault is refused within the drop itself. Here the drop is accepted
  // first, because the plan is not ready when the source needs its answer.
  QVERIFY(r.dropped);
  // The source hears "copy" although Shift asks for a move, so it will not delete anything itself.
  QCOMPARE(r.action, Qt::CopyAction);
  QTRY_COMPARE(lv->MessageText(), QStringLiteral("The folder “dest” cannot be moved into itself."));
  // Checked after the message, when the plan has been decided: one refused folder stops the whole
  // drop, the 25,000 files included.
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(QFileInfo(dir_->path() + QStringLiteral("/dest/sub")).isDir());
}

void TestDragDrop::otherProgramsUriList() {
  // Another program's list: a name that is not UTF-8, written with "%E9",
  // "localhost" as the host, a comment line, and a web address.
  const QByteArray odd = Raw(QStringLiteral("src/")) + "caf\xe9.txt";
  // Made by its bytes: Qt's file names are text.
  const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  QVERIFY(fd >= 0);
  ::close(fd);
  // The folder part is percent-encoded with its slashes kept. The file name is added already
  // encoded, so that its single byte E9 arrives just as another program would write it.
  const QByteArray list = "# from a browser\r\nfile://localhost" +
                          QByteArray(Raw(QStringLiteral("src/")).toPercentEncoding("/")) +
                          "caf%E9.txt\r\nhttps://example.org/page.html\r\n";
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  QSignalSpy finished(ops_.get(), &FileOperations::finished);
  std::unique_ptr<QMimeData> data(UriList(list));
  const DropReply r =
      Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(), Qt::ControlModifier);
  QVERIFY(r.dropped);
  QVERIFY(Finished(finished));
  // The copy must have the same bytes in its name, not a re-encoded form.
  QVERIFY(Exists(Raw(QStringLiteral("dest/")) + "caf\xe9.txt"));
  QVERIFY(Exists(odd));
  // The web address is reported, yet it does not hold up the file next to it.
  QCOMPARE(lv->MessageText(),
           QStringLiteral("“https://example.org/page.html” is not a file on this computer and "
                          "was left out."));
}

void TestDragDrop::onlyOtherUrlsRefusedWithMessage() {
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  std::unique_ptr<QMimeData> data(UriList("https://example.org/a.png\r\n"));
  const DropReply r =
      Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), data.get(), Qt::NoModifier);
  QVERIFY(!r.dropped);
  // With no local file left there is nothing to plan, so the drop is refused and the message is
  // all that happens.
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(lv->MessageText().contains(QStringLiteral("is not a file on this computer")));
  // Text without any URL is not offered to the pane at all.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  // Turned away at the enter step, earlier than the web address above, which gets as far as a
  // message.
  QVERIFY(!Drop(lv->CurrentView(), EmptySpace(lv->CurrentView()), &text, Qt::NoModifier).entered);
}

void TestDragDrop::computerRefusesDrops() {
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  lv->BrowseTo(TNamespace::Computer());
  QVERIFY(Listed(lv.get()));
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("src/a.txt"))}));
  QAbstractItemView* view = lv->CurrentView();
  // The Computer is no folder that could take files, so its empty space refuses the drag from the
  // start.
  QVERIFY(!Drop(view, EmptySpace(view), data.get(), Qt::NoModifier).entered);
  // Volumes depend on the machine running the test, and there may be none. For an item only the
  // final result is checked, whichever step refuses.
  if (lv->Model()->rowCount() > 0) {
    const QPoint onVolume = view->visualRect(lv->Model()->index(0, 0)).center();
    QVERIFY(!Drop(view, onVolume, data.get(), Qt::ControlModifier).dropped);
  }
  QCOMPARE(ops_->Pending(), 0);
  QVERIFY(Exists(Raw(QStringLiteral("src/a.txt"))));
}

void TestDragDrop::dragNearTheEdgeScrolls() {
  // Enough rows to overflow the view; without a scroll range there would be nothing to see moving.
  for (int i = 0; i < 60; ++i)
    QVERIFY(WriteFile(
        dir_->path() + QStringLiteral("/dest/n%1.txt").arg(i, 2, 10, QLatin1Char('0')), 1));
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  lv->SetViewStyle(vsxReport);
  QAbstractItemView* view = lv->CurrentView();
  QScrollBar* bar = view->verticalScrollBar();
  // The view lays its rows out on the next turns of the event loop.
  QTRY_VERIFY(bar->maximum() > 0);
  // The list has to start at the top, or a value above zero later would not prove that it
  // scrolled.
  QCOMPARE(bar->value(), 0);
  std::unique_ptr<QMimeData> data(FilesData({Raw(QStringLiteral("src/a.txt"))}));
  // Three pixels above the lower edge, close enough to set off the scrolling.
  const QPoint edge(40, view->viewport()->height() - 3);
  // The events are sent singly because `Drop` would go on to drop at once. The drag has to stay
  // over the edge while the event loop runs.
  QDragEnterEvent enter(edge, kAll, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &enter);
  QDragMoveEvent move(edge, kAll, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  QTRY_VERIFY(bar->value() > 0);
  // Ends the drag without a drop, so a.txt is not moved.
  QDragLeaveEvent leave;
  QApplication::sendEvent(view->viewport(), &leave);
}

void TestDragDrop::cutMarksFollowTheClipboard() {
  Pane lv = OpenPane(dir_->path() + QStringLiteral("/dest"));
  QVERIFY(lv);
  auto* delegate = qobject_cast<TItemDelegate*>(lv->CurrentView()->itemDelegate());
  QVERIFY(delegate);
  // Both indexes are used to the end of the test, which works because nothing here changes the
  // folder.
  const QModelIndex file = lv->FindNode(dir_->path() + QStringLiteral("/dest/file.txt")).Index();
  const QModelIndex sub = lv->FindNode(dir_->path() + QStringLiteral("/dest/sub")).Index();
  QClipboard* clipboard = QGuiApplication::clipboard();

  // Cut by another program with GNOME's marker.
  auto* cut = new QMimeData;
  // The first line names the operation and the file URLs follow, one per line.
  cut->setData(QString::fromLatin1(kGnomeCopiedFilesMime),
               "cut\n" + PathToFileUrl(Raw(QStringLiteral("dest/file.txt"))));
  // The clipboard takes ownership of the data, so it is not deleted here.
  clipboard->setMimeData(cut);
  // Awaited, because the pane learns of the new clipboard content through the event loop.
  QTRY_VERIFY(delegate->RowOpacity(file) < 1.0);
  QCOMPARE(delegate->RowOpacity(sub), 1.0);

  // Copied, not cut: nothing is marked.
  auto* copied = new QMimeData;
  // The flag after the paths says whether they were cut. The same file with false must lose its
  // mark.
  EncodeClipboardFiles({{Raw(QStringLiteral("dest/file.txt"))}, false}, copied);
  clipboard->setMimeData(copied);
  QTRY_COMPARE(delegate->RowOpacity(file), 1.0);

  // KDE's marker, then the clipboard taken by something else.
  auto* kde = new QMimeData;
  EncodeClipboardFiles({{Raw(QStringLiteral("dest/sub"))}, true}, kde);
  // The encoder writes GNOME's marker as well. With that removed, the mark can come only from
  // KDE's.
  kde->removeFormat(QString::fromLatin1(kGnomeCopiedFilesMime));
  clipboard->setMimeData(kde);
  QTRY_VERIFY(delegate->RowOpacity(sub) < 1.0);
  clipboard->setText(QStringLiteral("something else"));
  QTRY_COMPARE(delegate->RowOpacity(sub), 1.0);

  // Without blended images no mark is drawn.
  auto* again = new QMimeData;
  EncodeClipboardFiles({{Raw(QStringLiteral("dest/sub"))}, true}, again);
  clipboard->setMimeData(again);
  QTRY_VERIFY(delegate->RowOpacity(sub) < 1.0);
  TVETTreeOptions* options = lv->TreeOptions();
  // Takes out this one option and keeps the others.
  options->SetPaintOptions(options->PaintOptions() - TSet<TPaintOption>{toUseBlendedImages});
  // The clipboard still holds the cut folder, so it is the option alone that removes the mark, and
  // it works at once, without a wait.
  QCOMPARE(delegate->RowOpacity(sub), 1.0);
  // The clipboard is shared by the whole program, so the cut must not outlast the test.
  clipboard->clear();
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestDragDrop)
#include "tst_dragdrop.moc"
