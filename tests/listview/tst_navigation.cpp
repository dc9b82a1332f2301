// Browsing with the pane list view: activation, the root-change event, going up, opening items,
// failures and change batches.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "PaneFixture.h"
#include "platform/shell/core/VolumeList.h"
#include "platform/shell/model/FolderLister.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/shell/watch/InotifyWatcher.h"

namespace {

// Receives the files the pane asks the desktop's applications to open.
struct LaunchRecorder {
  // The hook captures this, so the recorder must outlive any launch by the pane and stay at its
  // address; copying it would leave the hook filling the first object's list.
  explicit LaunchRecorder(TVirtualExplorerListviewEx* lv) {
    lv->Commands()->OnLaunchApplication = [this](const QString& id,
                                                 const QList<QByteArray>& paths) {
      // Only launches with an empty id are recorded. The paths arrive as raw file name bytes and
      // are decoded here so that tests can compare them with QString paths.
      if (id.isEmpty())  // the default application
        for (const QByteArray& p : paths) opened << QString::fromLocal8Bit(p);
      return QString();
    };
  }
  QStringList opened;
};

}  // namespace

// Each test function gets a folder tree of its own, and so does each data row, since Qt Test runs
// init() and cleanup() around every row. Tests may therefore delete, add or rename files freely. A
// slot ending in _data supplies the rows for the slot of the same name without the suffix.
class TestNavigation : public QObject {
  Q_OBJECT

 private slots:
  // When this check fails, Qt Test skips the test function, so no test runs against a half-made
  // tree.
  void init() { QVERIFY(tree_.Make()); }
  // Runs after the test function has returned, when its local panes are already destroyed, so no
  // pane is showing the tree while it is removed.
  void cleanup() { tree_.Remove(); }

  void startsInactiveAtTheDesktop();
  void activation();
  void refusedRootChangeKeepsTheFolder();
  void rootChangingNamesTheNewFolder();
  void upChainEndsAtTheDesktop();
  void openingItems();
  void openingManyAsksFirst_data();
  void openingManyAsksFirst();
  void backAndForward();
  void historySkipsVanishedFolders_data();
  void historySkipsVanishedFolders();
  void folderChangedOncePerChange();
  void upKeys_data();
  void upKeys();
  void listingFailureShowsMessage();
  void changeBatches();
  void vanishedFolderMovesUp();
  void unmountedVolumeLeavesThePane_data();
  void unmountedVolumeLeavesThePane();
  void folderMadeAgainStays();
  void notifierChangesReachThePane();
  void refreshRearmsTheWatch();
  void unreadableFolderSaysWhy();

 private:
  QString Root() const { return tree_.Root(); }
  QString Path(const QString& name) const { return tree_.Path(name); }

  TFolderTree tree_;
};

void TestNavigation::startsInactiveAtTheDesktop() {
  TVirtualExplorerListviewEx lv(nullptr);
  QVERIFY(!lv.Active());
  QCOMPARE(lv.RootFolder(), rfDesktop);
  QVERIFY(lv.RootFolderNamespace().IsDesktop());
  QCOMPARE(lv.ViewStyle(), vsxReport);
  QCOMPARE(lv.Model()->rowCount(), 0);
  lv.BrowseToPrevLevel();  // no folder shown: nothing
  QVERIFY(lv.RootFolderNamespace().IsDesktop());
}

// Follows one pane through inactive, active, inactive and active again. The folder is remembered
// throughout, while its items exist only in the active state.
void TestNavigation::activation() {
  TVirtualExplorerListviewEx lv(nullptr);
  int asked = 0;
  // The handler leaves its bool untouched, and the change goes through: a handler has to set it to
  // false to refuse.
  lv.OnRootChanging = [&](TObject*, TRootFolder, const TNamespace&, const TNamespace*, bool&) {
    ++asked;
  };
  lv.BrowseTo(TNamespace::FromPath(Root()));
  QCOMPARE(asked, 1);
  QCOMPARE(lv.Model()->rowCount(), 0);  // inactive: lists nothing

  // The spy is attached before activation so that a listing begun inside SetActive() is counted
  // too.
  QSignalSpy started(lv.Model(), &FolderModel::loadStarted);
  lv.SetActive(true);
  // Activation asks about the remembered folder again: one call from BrowseTo(), one from
  // SetActive(true).
  QCOMPARE(asked, 2);
  QVERIFY(Listed(&lv));
  QCOMPARE(lv.Model()->rowCount(), 6);

  QVERIFY(started.count() >= 1);  // again when its watch came after the listing began
  // The number of listings can differ from run to run, so the count is noted here and compared
  // below instead of expecting a fixed one.
  const qsizetype listings = started.count();
  lv.SetActive(true);  // the same value: nothing
  QCOMPARE(asked, 2);
  QCOMPARE(started.count(), listings);

  // Deactivating empties the model but keeps the folder, which is what lets the next activation
  // list it without another BrowseTo().
  lv.SetActive(false);
  QCOMPARE(lv.Model()->rowCount(), 0);
  QCOMPARE(lv.RootFolderNamespace(), TNamespace::FromPath(Root()));

  // Written while the pane is inactive, so finding it later shows that activation read the disk
  // and did not bring back old rows.
  QVERIFY(WriteFile(Path(QStringLiteral("foxtrot.txt")), 1));
  lv.SetActive(true);  // reads the folder afresh
  QVERIFY(Listed(&lv));
  QVERIFY(lv.FindNode(Path(QStringLiteral("foxtrot.txt"))));
}

// The handler refuses down, up and sideways moves alike. The linked combobox is checked as well,
// because it must keep the path of the folder still shown and not the one that was asked for.
void TestNavigation::refusedRootChangeKeepsTheFolder() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  TVirtualExplorerCombobox cb(nullptr);
  cb.SetVirtualExplorerTree(lv.get());
  cb.SetActive(true);
  lv->OnRootChanging = [](TObject*, TRootFolder, const TNamespace&, const TNamespace*,
                          bool& allow) { allow = false; };
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  lv->BrowseToPrevLevel();
  lv->BrowseTo(TNamespace::Computer());
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  QCOMPARE(lv->Model()->rowCount(), 6);
  QCOMPARE(cb.Path(), Root());
}

void TestNavigation::rootChangingNamesTheNewFolder() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  // Holds what one event delivered, so the values can be compared after both changes are done. The
  // parsing name is taken during the call itself.
  struct Call {
    TRootFolder kind;
    TNamespace current;
    TNamespace target;
    QString parsing;
  };
  QList<Call> calls;
  lv->OnRootChanging = [&](TObject* sender, TRootFolder kind, const TNamespace& current,
                           const TNamespace* target, bool&) {
    // A failing check returns from the lambda only, not from the test. The call is then not
    // appended, and the size check below stops the test before calls[0] or calls[1] is read.
    QCOMPARE(sender, lv.get());
    QVERIFY(target);
    calls.append({kind, current, *target, target->GetNameForParsing()});
  };
  lv->BrowseTo(TNamespace::Computer());
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QCOMPARE(calls.size(), 2);
  QCOMPARE(calls[0].kind, rfMyComputer);
  QVERIFY(calls[0].target.IsComputer());
  // Computer has no path, so its parsing name is empty; a handler has to tell it by kind or by
  // IsComputer().
  QCOMPARE(calls[0].parsing, QString());
  QCOMPARE(calls[0].current, TNamespace::FromPath(Root()));
  QCOMPARE(calls[1].kind, rfFileSystem);
  // The second event names Computer as the current folder, so the first change had taken effect by
  // then.
  QVERIFY(calls[1].current.IsComputer());
  QCOMPARE(calls[1].parsing, Path(QStringLiteral("alpha")));
}

void TestNavigation::upChainEndsAtTheDesktop() {
  Pane lv = OpenPane(Path(QStringLiteral("alpha/inner")));
  QVERIFY(lv);
  int asked = 0;
  lv->OnRootChanging = [&](TObject*, TRootFolder, const TNamespace&, const TNamespace*, bool&) {
    ++asked;
  };
  // Up from a folder below / reaches /, then Computer, then the Desktop.
  QList<TNamespace> expected;
  // The whole chain is worked out before the pane moves. With a root of /tmp/t, the start
  // /tmp/t/alpha/inner gives /tmp/t/alpha, /tmp/t, /tmp, /, Computer and Desktop: six entries,
  // with / third from the end.
  for (auto p = lv->RootFolderNamespace().Parent(); p; p = p->Parent()) expected.append(*p);
  // Four entries are the least the chain can have: one folder, /, Computer and the Desktop. The
  // check also keeps the index size() - 3 below in range.
  QVERIFY(expected.size() >= 4);
  QCOMPARE(expected[expected.size() - 3], TNamespace::FromPath(QByteArrayLiteral("/")));
  QVERIFY(expected[expected.size() - 2].IsComputer());
  QVERIFY(expected.last().IsDesktop());

  for (int i = 0; i < expected.size(); ++i) {
    lv->BrowseToPrevLevel();
    QCOMPARE(lv->RootFolderNamespace(), expected[i]);
    // Each level is listed to the end before the next step up, so that a step does not start in
    // the middle of a listing.
    QVERIFY(Listed(lv.get()));
    if (i == 0) {
      // Coming up from inner/, inner is the selected and focused item.
      QTRY_COMPARE(NameOf(lv->FocusedNode()), QStringLiteral("inner"));
      QVERIFY(lv->Selected(lv->FocusedNode()));
    }
  }
  QCOMPARE(lv->RootFolder(), rfDesktop);
  // One question for each step, no more: selecting the folder just left does not raise the event
  // again.
  QCOMPARE(asked, expected.size());
  lv->BrowseToPrevLevel();  // nothing above the Desktop
  QVERIFY(lv->RootFolderNamespace().IsDesktop());
  // With no parent to go to, the handler is not even asked, so the count stays where it was.
  QCOMPARE(asked, expected.size());
}

void TestNavigation::openingItems() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  LaunchRecorder recorder(lv.get());

  // Enter on a file opens it with the desktop's application.
  lv->SetFocusedNode(lv->FindNode(Path(QStringLiteral("charlie.txt"))));
  lv->SetSelected(lv->FocusedNode(), true);
  QTest::keyClick(lv->CurrentView(), Qt::Key_Return);
  QCOMPARE(recorder.opened.size(), 1);
  QCOMPARE(recorder.opened[0], Path(QStringLiteral("charlie.txt")));
  // Opening a file leaves the pane in its folder.
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));

  // A double-click on a folder shows it in the same pane.
  TDetailsView* view = lv->DetailsView();
  const QModelIndex delta = lv->FindNode(Path(QStringLiteral("delta"))).Index();
  // visualRect() gives viewport coordinates, so the mouse events below go to view->viewport() and
  // not to the view itself.
  const QPoint at = view->visualRect(delta).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("delta"))));
  QVERIFY(Listed(lv.get()));

  // Enter on a folder, in a mirror style.
  lv->BrowseTo(TNamespace::FromPath(Root()));
  QVERIFY(Listed(lv.get()));
  // The style is changed before CurrentView() is read again, so the key goes to the view that now
  // shows the items.
  lv->SetViewStyle(vsxIcon);
  lv->SetFocusedNode(lv->FindNode(Path(QStringLiteral("alpha"))));
  QTest::keyClick(lv->CurrentView(), Qt::Key_Return);
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  // Still the one file from the start: neither the double-click nor Enter on a folder reached the
  // launch hook.
  QCOMPARE(recorder.opened.size(), 1);
}

// The first row answers no on purpose: had the pane asked about 5 files, none would have opened,
// so 5 opened files show that there was no question. The other rows use 12 files, which is enough
// to bring the question up.
void TestNavigation::openingManyAsksFirst_data() {
  QTest::addColumn<int>("files");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<int>("asked");
  QTest::addColumn<int>("opened");
  QTest::newRow("a handful opens at once") << 5 << false << 0 << 5;
  QTest::newRow("more asks, no opens none") << 12 << false << 1 << 0;
  QTest::newRow("more asks, yes opens all") << 12 << true << 1 << 12;
}

void TestNavigation::openingManyAsksFirst() {
  QFETCH(int, files);
  QFETCH(bool, answer);
  QFETCH(int, asked);
  QFETCH(int, opened);
  // A folder of its own instead of the shared tree, so that Ctrl+A selects exactly the files made
  // here and no folder is among them.
  QTemporaryDir dir;
  for (int i = 0; i < files; ++i)
    QVERIFY(WriteFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)), 1));
  Pane lv = OpenPane(dir.path());
  QVERIFY(lv);
  LaunchRecorder recorder(lv.get());
  QStringList questions;
  // Stands in for the confirmation dialog: it keeps the question's text and gives the row's
  // answer, so the test does not wait for a user.
  lv->OnConfirm = [&](const QString& question) {
    questions << question;
    return answer;
  };
  lv->CurrentView()->setFocus();
  QTest::keyClick(lv->CurrentView(), Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(lv->SelectedNodes().size(), files);
  QTest::keyClick(lv->CurrentView(), Qt::Key_Return);
  QCOMPARE(questions.size(), asked);
  // One question covers the whole selection and names its size, as in "Open 12 items?". The index
  // is read only in rows that expect a question.
  if (asked) QCOMPARE(questions[0], QStringLiteral("Open %1 items?").arg(files));
  QCOMPARE(recorder.opened.size(), opened);
}

void TestNavigation::backAndForward() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  PaneController* c = lv->Controller();
  QVERIFY(!c->CanGoBack());
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha/inner"))));
  // The folders left behind are Root and alpha; alpha/inner, the one shown, is not counted.
  QCOMPARE(c->BackHistory().size(), 2);
  QVERIFY(c->GoBack());
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QVERIFY(c->GoBack());
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  // At the oldest folder GoBack() returns false and the pane stays in Root, so the step forward
  // that follows leads to alpha.
  QVERIFY(!c->GoBack());
  QVERIFY(c->GoForward());
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  // Browsing elsewhere drops the way forward.
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("delta"))));
  QVERIFY(!c->CanGoForward());
  // A refused change is no step in the history.
  lv->OnRootChanging = [](TObject*, TRootFolder, const TNamespace&, const TNamespace*,
                          bool& allow) { allow = false; };
  // The handler refuses, so GoBack() reports false. The entry must stay in the history, or one
  // refusal would lose the way back for good.
  QVERIFY(!c->GoBack());
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("delta"))));
  QVERIFY(c->CanGoBack());
}

// The same walk is made three ways, so calls, keys and mouse buttons must all skip a vanished
// folder and restore the view alike. The strings are matched in step() below.
void TestNavigation::historySkipsVanishedFolders_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("calls") << QStringLiteral("calls");
  QTest::newRow("Alt+Left, Alt+Right") << QStringLiteral("keys");
  QTest::newRow("mouse buttons") << QStringLiteral("mouse");
}

void TestNavigation::historySkipsVanishedFolders() {
  QFETCH(QString, how);
  // h1 … h5; h1 holds enough items to scroll.
  QStringList folders;
  for (int i = 1; i <= 5; ++i) {
    folders << Path(QStringLiteral("h%1").arg(i));
    QVERIFY(QDir().mkpath(folders.last()));
  }
  // Names are padded to three digits, f000 to f119, so that sorting by name and by number gives
  // the same order and f080 lies ten rows above f090.
  for (int i = 0; i < 120; ++i)
    QVERIFY(WriteFile(folders[0] + QStringLiteral("/f%1").arg(i, 3, 10, QChar(u'0')), 1));
  Pane lv = OpenPane(folders[0]);
  QVERIFY(lv);
  QAbstractItemView* view = lv->CurrentView();
  // Makes one step back or forward in the way the row names. Whether it succeeded is left to
  // shows(), since keys and mouse buttons return nothing.
  const auto step = [&](bool back) {
    if (how == QLatin1String("calls")) {
      back ? lv->GoBack() : lv->GoForward();
    } else if (how == QLatin1String("keys")) {
      QTest::keyClick(lv->CurrentView(), back ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier);
    } else {
      QTest::mousePress(lv->CurrentView()->viewport(), back ? Qt::BackButton : Qt::ForwardButton,
                        {}, QPoint(5, 5));
    }
  };
  // Takes the number in the folder's name, so shows(1) means folders[0]. It waits for both the
  // folder and the end of its listing, and returns false if they don't come in time.
  const auto shows = [&](int i) {
    return QTest::qWaitFor([&] {
      return lv->RootFolderNamespace() == TNamespace::FromPath(folders[i - 1]) &&
             !lv->Model()->IsLoading();
    });
  };
  // In h1: f090 selected and focused, f080 at the top of the view.
  const PVirtualNode chosen = lv->FindNode(folders[0] + QStringLiteral("/f090"));
  QVERIFY(chosen);
  lv->SetSelected(chosen, true);
  lv->SetFocusedNode(chosen);
  // Scrolling comes last because making an item current can itself scroll the view, which would
  // move f080 from the top.
  view->scrollTo(lv->FindNode(folders[0] + QStringLiteral("/f080")).Index(),
                 QAbstractItemView::PositionAtTop);
  // Ends with h5 shown and h1, h2, h3, h4 behind it. Waiting for each listing lets every folder be
  // fully shown before it is left.
  for (int i = 2; i <= 5; ++i) {
    lv->BrowseTo(TNamespace::FromPath(folders[i - 1]));
    QVERIFY(shows(i));
  }
  // h3 goes while h5 is shown, so the pane comes upon the loss only on its way back through the
  // history.
  QVERIFY(QDir(folders[2]).removeRecursively());

  step(true);
  QVERIFY(shows(4));
  step(true);  // h3 is gone: on to h2, saying so
  QVERIFY(shows(2));
  QTRY_VERIFY2(lv->MessageText().contains(QStringLiteral("“%1”").arg(folders[2])),
               qPrintable(lv->MessageText()));
  QVERIFY(lv->MessageText().contains(QStringLiteral("skipped")));
  step(true);
  QVERIFY(shows(1));
  // The notice about the skipped folder belongs to that one step; the next successful step clears
  // it.
  QVERIFY(lv->MessageText().isEmpty());
  // h1 comes back as it was left.
  QTRY_COMPARE(NameOf(lv->FocusedNode()), QStringLiteral("f090"));
  QCOMPARE(lv->SelectedNodes().size(), 1);
  QCOMPARE(NameOf(lv->SelectedNodes().first()), QStringLiteral("f090"));
  // The point just inside the top left corner finds the first visible row, and column 0 of that
  // row holds its name. The check is repeated because the scroll position may be restored after
  // the listing ends.
  QTRY_COMPARE(view->indexAt(QPoint(1, 1)).siblingAtColumn(0).data().toString(),
               QStringLiteral("f080"));
  QVERIFY(!lv->Controller()->CanGoBack());

  // Forward again: h3 is no longer in the history.
  QVERIFY(!lv->Controller()->ForwardHistory().contains(TNamespace::FromPath(folders[2])));
  // From h1 the way forward is now h2, h4, h5, which makes three steps and not four.
  step(false);
  QVERIFY(shows(2));
  step(false);
  QVERIFY(shows(4));
  step(false);
  QVERIFY(shows(5));
  QVERIFY(!lv->Controller()->CanGoForward());
}

// Listeners get one signal for each completed change, carrying the new folder, and none for a
// refused one, so the count stays at 1 after the second BrowseTo().
void TestNavigation::folderChangedOncePerChange() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QSignalSpy changed(lv->Controller(), &PaneController::folderChanged);
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  QCOMPARE(changed.size(), 1);
  QCOMPARE(changed[0][0].value<TNamespace>(), TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  lv->OnRootChanging = [](TObject*, TRootFolder, const TNamespace&, const TNamespace*,
                          bool& allow) { allow = false; };
  lv->BrowseTo(TNamespace::FromPath(Root()));
  QCOMPARE(changed.size(), 1);
}

void TestNavigation::upKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
  QTest::newRow("alt+up") << int(Qt::Key_Up) << int(Qt::AltModifier);
}

// Both keys must lead from alpha to its parent. The row's integers are cast back to Qt's key and
// modifier types for the click.
void TestNavigation::upKeys() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  Pane lv = OpenPane(Path(QStringLiteral("alpha")));
  QVERIFY(lv);
  QTest::keyClick(lv->CurrentView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
}

void TestNavigation::listingFailureShowsMessage() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  // Browsing to a folder that does not exist is accepted; the failure shows only when the listing
  // comes back, hence the repeated check for a message.
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("missing"))));
  QTRY_VERIFY(!lv->MessageText().isEmpty());
  QVERIFY(lv->MessageText().contains(QStringLiteral("missing")));
  QCOMPARE(lv->Model()->rowCount(), 0);
  // The pane stays usable.
  lv->BrowseToPrevLevel();
  QVERIFY(Listed(lv.get()));
  QCOMPARE(lv->Model()->rowCount(), 6);
  QVERIFY(lv->MessageText().isEmpty());
}

void TestNavigation::changeBatches() {
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QVERIFY(WriteFile(Path(QStringLiteral("golf.txt")), 1));
  TKernelChangeBatch other;
  // Batches name folders by the raw bytes of the path, so test paths go through
  // QFile::encodeName() before they can match the shown folder.
  other.rawFolder = QFile::encodeName(Path(QStringLiteral("alpha")));
  other.names = {QByteArrayLiteral("golf.txt")};
  lv->Controller()->KernelChangesNotified(other);  // not the shown folder: ignored
  TKernelChangeBatch batch;
  batch.rawFolder = QFile::encodeName(Root());
  batch.names = {QByteArrayLiteral("golf.txt")};
  lv->Controller()->KernelChangesNotified(batch);
  QTRY_VERIFY(lv->FindNode(Path(QStringLiteral("golf.txt"))));
  // The six items of the tree plus golf.txt. A row added twice for the same name would make it
  // eight.
  QCOMPARE(lv->Model()->rowCount(), 7);

  // A batch can carry an error and no names. Its text is shown word for word, and at once, so no
  // waiting is needed.
  TKernelChangeBatch limit;
  limit.rawFolder = batch.rawFolder;
  limit.error = QStringLiteral("Changes in this folder are not followed: watch limit reached.");
  lv->Controller()->KernelChangesNotified(limit);
  QCOMPARE(lv->MessageText(), limit.error);
}

// The rows "at the mount point" and "in a folder of it" take alpha away from under the pane. In
// "another volume went" it is delta that goes while alpha is shown, so the pane must not react to
// just any change of the list.
void TestNavigation::unmountedVolumeLeavesThePane_data() {
  QTest::addColumn<QString>("shown");      // the pane's folder
  QTest::addColumn<QStringList>("after");  // the mounts left (besides "/")
  QTest::addColumn<bool>("leaves");
  // "alpha" and "delta" are mounts; "alpha" goes, or both stay.
  QTest::newRow("at the mount point") << "alpha" << QStringList{"delta"} << true;
  QTest::newRow("in a folder of it") << "alpha/inner" << QStringList{"delta"} << true;
  QTest::newRow("another volume went") << "alpha" << QStringList{"alpha"} << false;
  QTest::newRow("nothing went") << "alpha/inner" << QStringList{"alpha", "delta"} << false;
}

void TestNavigation::unmountedVolumeLeavesThePane() {
  QFETCH(QString, shown);
  QFETCH(QStringList, after);
  QFETCH(bool, leaves);
  TVolumeList& list = TVolumeList::Instance();
  QTRY_VERIFY(list.IsKnown());  // no real read comes in later
  const std::vector<VolumeInfo> real = list.Volumes();
  // The volume list is shared by the whole program, so the real one is put back on every way out,
  // including a failed check or the early return. Declared before the pane, the guard runs after
  // the pane is destroyed.
  const auto restore = qScopeGuard([&] { list.SetVolumesForTesting(real); });
  // Builds a list that begins with / and adds one volume for each name: {"alpha", "delta"} gives
  // three, {"delta"} gives two.
  const auto volumes = [this](const QStringList& mounts) {
    std::vector<VolumeInfo> v(1);
    v[0].mountPoint = "/";
    for (const QString& m : mounts) {
      v.emplace_back();
      v.back().mountPoint = QFile::encodeName(Path(m));
    }
    return v;
  };
  // Set before the pane opens, so that its folder lies on a listed volume from the start and the
  // later list takes that volume away.
  list.SetVolumesForTesting(volumes({"alpha", "delta"}));
  Pane lv = OpenPane(Path(shown));
  QVERIFY(lv);
  // The folders themselves stay on disk; only the list changes. The pane is checked without
  // waiting, so it must have moved by the time this call returns.
  list.SetVolumesForTesting(volumes(after));
  if (!leaves) {
    QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(shown)));
    return;
  }
  // The empty mount point is not where the files were: the drives are.
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::Computer());
  QVERIFY2(lv->MessageText().contains(QStringLiteral("was unmounted")),
           qPrintable(lv->MessageText()));
}

void TestNavigation::vanishedFolderMovesUp() {
  Pane lv = OpenPane(Path(QStringLiteral("alpha/inner")));
  QVERIFY(lv);
  // Removes the parent as well, so the nearest folder left above alpha/inner is Root, two levels
  // up, and not alpha.
  QVERIFY(QDir(Path(QStringLiteral("alpha"))).removeRecursively());
  TKernelChangeBatch gone;
  gone.rawFolder = QFile::encodeName(Path(QStringLiteral("alpha/inner")));
  gone.folderGone = true;
  lv->Controller()->KernelChangesNotified(gone);
  // Where it went is looked for off the GUI thread, starting at the folder.
  QTRY_COMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Root()));
  QVERIFY(lv->MessageText().contains(QStringLiteral("no longer exists")));
  QVERIFY(Listed(lv.get()));
  // One less than the usual six, since alpha is gone.
  QCOMPARE(lv->Model()->rowCount(), 5);

  // Deleted and made again before the pane heard of it: the pane stays.
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("delta"))));
  QVERIFY(Listed(lv.get()));
  QVERIFY(QDir(Root()).rmdir(QStringLiteral("delta")));
  QVERIFY(QDir(Root()).mkdir(QStringLiteral("delta")));
  // The new file tells the new folder from the old one: it can appear only if the pane lists delta
  // again.
  QVERIFY(WriteFile(Path(QStringLiteral("delta/new.txt")), 1));
  // The batch is used again with folderGone still set, so the pane is told of a loss that is no
  // longer true when it looks.
  gone.rawFolder = QFile::encodeName(Path(QStringLiteral("delta")));
  lv->Controller()->KernelChangesNotified(gone);
  QTRY_VERIFY(lv->FindNode(Path(QStringLiteral("delta/new.txt"))));
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(Path(QStringLiteral("delta"))));
}

// Build and checkout tools delete a folder and make it again at once: the
// pane stays and lists it anew.
void TestNavigation::folderMadeAgainStays() {
  const QString inner = Path(QStringLiteral("alpha/inner"));
  Pane lv = OpenPane(inner);
  QVERIFY(lv);
  QVERIFY(QDir(Path(QStringLiteral("alpha"))).removeRecursively());
  QVERIFY(QDir().mkpath(inner));
  QFile again(inner + QStringLiteral("/again.txt"));
  QVERIFY(again.open(QIODevice::WriteOnly));
  again.close();
  TKernelChangeBatch gone;
  gone.rawFolder = QFile::encodeName(inner);
  gone.folderGone = true;
  lv->Controller()->KernelChangesNotified(gone);
  QTRY_VERIFY(lv->FindNode(inner + QStringLiteral("/again.txt")));
  QCOMPARE(lv->RootFolderNamespace(), TNamespace::FromPath(inner));
  // The pane must not report a loss for a path that exists again.
  QVERIFY(!lv->MessageText().contains(QStringLiteral("no longer exists")));
}

void TestNavigation::notifierChangesReachThePane() {
  // An active pane watches what it shows, whoever made it.
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QVERIFY(ChangeNotifier()->IsRegistered(lv->Controller()));
  // Registration is in place as soon as the pane is open, while the watch itself is armed later;
  // that is why this check is immediate and the next one waits.
  QCOMPARE(ChangeNotifier()->WatchFolder(lv->Controller()), QFile::encodeName(Root()));
  QTRY_VERIFY(ChangeNotifier()->IsWatching(QFile::encodeName(Root())));
  // Both changes are made only once the watch is armed, and no batch is handed over by hand, so
  // they have to reach the pane through the notifier.
  QVERIFY(WriteFile(Path(QStringLiteral("hotel.txt")), 1));
  QVERIFY(QFile::remove(Path(QStringLiteral("echo.txt"))));
  QTRY_VERIFY_WITH_TIMEOUT(lv->FindNode(Path(QStringLiteral("hotel.txt"))), 10000);
  QTRY_VERIFY(!lv->FindNode(Path(QStringLiteral("echo.txt"))));
  // Inactive, it lists nothing and watches nothing.
  lv->SetActive(false);
  // Registration ends within SetActive(false), so this is checked without waiting.
  QVERIFY(!ChangeNotifier()->IsRegistered(lv->Controller()));
}

// The watch limit was reached (injected), then raised: F5 arms the watch and
// the warning goes.
void TestNavigation::refreshRearmsTheWatch() {
  const QByteArray raw = QFile::encodeName(Root());
  // ENOSPC is what inotify reports when the user's limit of watches is reached. It is set before
  // the pane opens, so that the pane's first attempt to watch fails.
  SetWatchFailureForTesting(ENOSPC);
  Pane lv = OpenPane(Root());
  QVERIFY(lv);
  QTRY_VERIFY_WITH_TIMEOUT(lv->MessageText().contains(QStringLiteral("limit")), 10000);
  SetWatchFailureForTesting(0);
  // Lifting the failure does not arm the watch by itself; the refresh below has to do it.
  QVERIFY(!ChangeNotifier()->IsWatching(raw));
  lv->RefreshTree(false);
  QTRY_VERIFY(ChangeNotifier()->IsWatching(raw));
  // Written only after the watch is armed, so its appearance shows that changes are followed again
  // and not merely that the refresh listed the folder.
  QVERIFY(WriteFile(Path(QStringLiteral("india.txt")), 1));
  QTRY_VERIFY_WITH_TIMEOUT(lv->FindNode(Path(QStringLiteral("india.txt"))), 10000);
  QVERIFY(!lv->MessageText().contains(QStringLiteral("limit")));
}

// A folder that cannot be listed cannot be watched either: the pane says
// why it shows nothing, not that changes are not followed.
void TestNavigation::unreadableFolderSaysWhy() {
  SetEntryStatFailureForTesting(EACCES);
  // The injected failure is global. The guard clears it even when a check below ends the test
  // early, so the tests that follow can list folders.
  const auto restore = qScopeGuard([] { SetEntryStatFailureForTesting(0); });
  auto lv = std::make_unique<TVirtualExplorerListviewEx>(nullptr, QStringLiteral("LV"));
  lv->SetBounds(0, 0, 640, 400);
  lv->show();
  // The folder is chosen while the pane is inactive, so the listing started by SetActive(true) is
  // of alpha and meets the injected failure.
  lv->BrowseTo(TNamespace::FromPath(Path(QStringLiteral("alpha"))));
  lv->SetActive(true);
  QTRY_VERIFY(lv->Model()->ListingError() != 0);
  // The whole text is kept because both messages contain "permission denied"; looking for those
  // words again would not tell which of them is shown.
  const QString why = lv->MessageText();
  QVERIFY2(why.contains(QStringLiteral("permission denied")), qPrintable(why));
  // The watch's own failure, which comes after the listing's, is not shown.
  TKernelChangeBatch failed;
  failed.rawFolder = QFile::encodeName(Path(QStringLiteral("alpha")));
  failed.error = QStringLiteral("Changes in this folder are not followed: permission denied.");
  // The batch names the shown folder, so it is not passed over as foreign; its error has to give
  // way to the listing's.
  lv->Controller()->KernelChangesNotified(failed);
  QCOMPARE(lv->MessageText(), why);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
