// The settings file as the window uses it: defaults, a full round trip, the
// conversion error, a failed save, the save trigger, and damaged input.
#include <QtTest/qtestspontaneevent.h>
#include <unistd.h>
#include <QtTest>

#include "MainWindowSetup.h"
#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/os/WindowPlacement.h"
#include "platform/shell/locations/LocationWatch.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFiles.h"
#include "settings/SettingsPath.h"
#include "settings/ViewStateText.h"

// Exercises loading and saving of the settings file through a real TMain on the offscreen screen.
// A test arranges the file, often through WriteIni, calls Start to open a window on it, then
// compares the window's state, the recorded message boxes and the file's text after a save. A
// second Start in the same test acts as a restart: it destroys the first window and reads what
// that one left on disk. The folder, the file path, the list of boxes and the prepared answer are
// shared by the helpers and made fresh for each test. Boxes pile up over several starts until a
// test clears them.
class TestSettings : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void fileBesideTheExecutable_data();
  void fileBesideTheExecutable();
  void perUserFileWhenTheFolderIsNotWritable();
  void noFileGivesDefaults();
  void roundTrip();
  void hiddenPanelsKeepTheirTags();
  void isMax_data();
  void isMax();
  void emptyWidthIsReportedAndTheRestApplied();
  void damagedValueLosesNothing_data();
  void damagedValueLosesNothing();
  void outOfRangeValues_data();
  void outOfRangeValues();
  void failedSaveKeepsTheWindowOpen();
  void unwritableFileClosesWithoutSaving();
  void writableFileInAFolderThatRefusesNewFiles();
  void saveTrigger_data();
  void saveTrigger();
  void programmaticCloseSavesNothing();
  void cutViewStateRestoresNothing();
  void mangledFilesLoad_data();
  void mangledFilesLoad();
  void remoteRefresh_data();
  void remoteRefresh();

 private:
  // A window created and activated on the settings file `ini_`.
  void Start(bool tick = true);
  // Returns whether the close was accepted; false means that the window refused it.
  bool CloseFromWindowSystem();
  void Stop();
  // Joins all recorded boxes, so a comparison with one text also fails when a further box
  // appeared, and a comparison with an empty string demands that none did.
  QString Box() const { return boxes_.join(u'\n'); }
  void WriteIni(const QByteArray& text);
  // Takes 0 to 5, row by row: 0 to 2 are LV11 to LV13 and 3 to 5 are LV21 to LV23.
  TVirtualExplorerListviewEx* Pane(int i) const { return ListViews[size_t(i)]; }
  // A window arranged as a user would (folders, selections, styles, sorts,
  // text size, panel sizes) and saved: the file's text.
  QByteArray ArrangedAndSaved();
  // Every "section/key" of a settings text with its value.
  static QMap<QString, QString> Values(const QByteArray& text);

  // The global Main points at the same object, and ListViews holds its panes, so pointers taken
  // from either go stale at the next Start or Stop.
  std::unique_ptr<TMain> main_;
  std::unique_ptr<QTemporaryDir> dir_;
  // Only a path: nothing exists there until a test or a save creates it. The tests of failed saves
  // put a folder in its place.
  QString ini_;
  QStringList boxes_;
  // The recorder holds a pointer to this, so a test can change the answer between two closes.
  // False keeps the window open, true closes it without saving.
  bool answer_ = false;  // the answer to questions
};

// Qt Test runs this before every data row as well, so each row starts with an empty folder and no
// settings file.
void TestSettings::init() {
  answer_ = false;
  testsupport::RecordMessageBoxes(&boxes_, &answer_);
  dir_ = std::make_unique<QTemporaryDir>();
  ini_ = dir_->filePath("hexapane.ini");
}

// Runs after a failed test too. The window goes first, while its folder still exists, and the
// static hooks are cleared so that a made-up failure cannot reach the next test.
void TestSettings::cleanup() {
  Stop();
  TIniFile::FailWriteForTesting = nullptr;
  TIniFile::RefuseTemporaryForTesting = nullptr;
  dir_.reset();
}

// Opens a new window on `ini_` and can be called again for a restart. The old window has to go
// first because Main and ListViews are globals that serve one window at a time. Pass false to look
// at the window before the refresh timer has ticked.
void TestSettings::Start(bool tick) {
  Stop();
  // The offscreen screen is 800 x 600: the window fits on it.
  Screen->WorkAreaProvider = [] { return QRect(0, 0, 800, 600); };
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  // Must come before DoCreate, Show and the tick, which between them load the file; a name set
  // later would only affect the saves.
  main_->SetSettingsFileName(ini_);
  main_->DoCreate();
  main_->Show();
  // Ticks by hand, so that a test need not wait for the timer's interval.
  if (tick) main_->RefreshTimer->Tick();
}

bool TestSettings::CloseFromWindowSystem() {
  // As the window manager's close button arrives: a spontaneous close event.
  QCloseEvent e;
  // The flag has no public setter in QEvent; Qt Test's helper class is a way to reach it.
  QSpontaneKeyEvent::setSpontaneous(&e);
  // Delivered through notify because sendEvent would clear the spontaneous flag, and the window
  // would then see a close made by the program, which saves nothing.
  QCoreApplication::instance()->notify(main_.get(), &e);
  // A QEvent starts out accepted, so false here proves that the window itself turned the close
  // down.
  return e.isAccepted();
}

// Also called while `main_` is still empty: by the first Start of a test, and by cleanup after a
// test that opened no window.
void TestSettings::Stop() {
  testsupport::DestroyMain(main_);
}

// Replaces the whole file. It is closed, and so flushed, on return, before a following Start reads
// it.
void TestSettings::WriteIni(const QByteArray& text) {
  QFile f(ini_);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}

void TestSettings::fileBesideTheExecutable_data() {
  QTest::addColumn<QString>("exe");
  QTest::addColumn<QString>("ini");
  QTest::newRow("no extension") << "/opt/hexapane/hexapane"
                                << "/opt/hexapane/hexapane.ini";
  QTest::newRow("an extension") << "/opt/hexapane/hexapane.bin"
                                << "/opt/hexapane/hexapane.ini";
  // Only a dot in the last part of the path begins an extension. Cutting at the last dot of the
  // whole path would give "/opt/hexa.ini" here.
  QTest::newRow("a dot in a folder's name") << "/opt/hexa.pane/run"
                                            << "/opt/hexa.pane/run.ini";
}

void TestSettings::fileBesideTheExecutable() {
  QFETCH(QString, exe);
  QFETCH(QString, ini);
  // This check works on the path's text alone; the one below also depends on the state of a real
  // folder.
  QCOMPARE(IniBesideExecutable(exe), ini);
  // A writable folder: the file goes beside the executable.
  QCOMPARE(SettingsFileFor(dir_->filePath("hexapane")), dir_->filePath("hexapane.ini"));
}

void TestSettings::perUserFileWhenTheFolderIsNotWritable() {
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  // A guard rather than a last statement, because a failing QCOMPARE returns from the middle of
  // the test and later tests would inherit the changed variable.
  const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", old); });
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_->filePath("config")));
  // A folder that cannot be written (here: one that does not exist, which
  // fails for root too) and no file there.
  QCOMPARE(SettingsFileFor("/nonexistent/bin/hexapane"),
           dir_->filePath("config/hexapane/hexapane.ini"));
  // The save creates the folder.
  Start();
  // Changed after the start, so the window has loaded from `ini_` and only the save goes to the
  // per-user path.
  main_->SetSettingsFileName(dir_->filePath("config/hexapane/hexapane.ini"));
  main_->SaveSettings();
  QVERIFY(QFile::exists(dir_->filePath("config/hexapane/hexapane.ini")));
}

// The bounds are taken before the first tick and compared after it: with no file to read, the tick
// must not move or resize the window.
void TestSettings::noFileGivesDefaults() {
  Start(false);
  TMain* m = main_.get();
  const QRect bounds(m->Left(), m->Top(), m->Width(), m->Height());
  m->RefreshTimer->Tick();
  QVERIFY(!m->isMaximized());
  QCOMPARE(QRect(m->Left(), m->Top(), m->Width(), m->Height()), bounds);
  QCOMPARE(m->GetLayout(), 4);
  for (TVirtualExplorerListviewEx* L : ListViews) {
    QCOMPARE(L->Font()->Size(), 9);
    QCOMPARE(ComboOf(L)->Font()->Size(), 9);
    QCOMPARE(L->ViewStyle(), vsxList);
    QCOMPARE(L->RootFolderNamespace(), TNamespace::Desktop());
    QCOMPARE(L->Header()->Columns()->Items(L->Header()->SortColumn())->Text(), "Name");
  }
  // Starting alone writes nothing; a file appears only through a save.
  QVERIFY(!QFile::exists(ini_));
  QVERIFY(m->RefreshTimer->Enabled());
  QVERIFY(boxes_.isEmpty());
}

void TestSettings::roundTrip() {
  // Six folders, each with a few items; every pane shows one of them.
  QStringList folders;
  for (int i = 0; i < 6; ++i) {
    const QString f = dir_->filePath(QStringLiteral("pane%1").arg(i));
    QVERIFY(QDir().mkpath(f + "/folder"));
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      QFile file(f + u'/' + QLatin1String(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(10 * (i + 1), 'x'));
    }
    folders << f;
  }
  Start();
  TMain* m = main_.get();
  m->SetLeft(20);
  m->SetTop(10);
  m->SetWidth(760);
  m->SetHeight(560);
  const QList<TViewStyleEx> styles{vsxIcon, vsxSmallIcon, vsxList, vsxReport, vsxThumbs, vsxReport};
  const QStringList sorts{"Name", "Size", "Type", "Date Modified", "Size", "Name"};
  m->VP01->SetHeight(200);
  m->HP11->SetWidth(180);
  m->HP12->SetWidth(260);
  m->HP21->SetWidth(300);
  m->HP22->SetWidth(150);
  m->MITextSizeLargeClick(nullptr);
  for (int i = 0; i < 6; ++i) {
    TVirtualExplorerListviewEx* L = Pane(i);
    L->BrowseTo(TNamespace::FromPath(folders[i]));
    // The folder's items arrive through the event loop, so the test waits for one before it looks
    // up nodes to select.
    QTRY_VERIFY(L->FindNode(folders[i] + "/c.txt"));
    L->SetViewStyle(styles[i]);
    m->SortByColumnCaption(L, sorts[i]);
    L->SetSelected(L->FindNode(folders[i] + "/a.txt"), true);
    L->SetSelected(L->FindNode(folders[i] + "/folder"), true);
    // The focus goes to an item outside the selection, so that a restore which mixes up focus and
    // selection is noticed.
    L->SetFocusedNode(L->FindNode(folders[i] + "/b.txt"));
  }
  for (TVirtualExplorerListviewEx* L : ListViews) L->Font()->SetSize(12);  // as a file would
  // Plain values instead of pointers into the window, since the first snapshot is compared after
  // that window has been destroyed.
  struct PaneState {
    int width;
    TViewStyleEx style;
    QString sort;
    TNamespace folder;
    QSet<QString> selected;
    TNamespace focused;
  };
  // Holds `m` by reference and builds its list of panels on each call, so after the restart the
  // same lambda reads the new window.
  auto capture = [&] {
    QList<PaneState> panes;
    const TPanel* panels[] = {m->HP11, m->HP12, m->HP13, m->HP21, m->HP22, m->HP23};
    for (int i = 0; i < 6; ++i) {
      TVirtualExplorerListviewEx* L = Pane(i);
      const TListviewViewState s = L->CaptureViewState();
      QSet<QString> selected;
      // Compared as a set: the order in which items were selected is not part of what must
      // survive.
      for (const TNamespace& ns : s.Selected) selected.insert(ns.GetNameForParsing());
      panes.append({panels[i]->Width(), L->ViewStyle(),
                    L->Header()->Columns()->Items(L->Header()->SortColumn())->Text(), s.Folder,
                    selected, s.Focused});
    }
    return panes;
  };
  const QList<PaneState> before = capture();
  const QRect bounds(m->Left(), m->Top(), m->Width(), m->Height());
  const int r1 = m->VP01->Height(), r2 = m->VP02->Height();

  // The minimise command does the saving here, which also takes the round trip through the path a
  // user triggers.
  TMessage close{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0};
  m->Dispatch(close);
  QVERIFY(QFile::exists(ini_));
  QCOMPARE(Box(), QString());

  Start();
  m = main_.get();
  // The selection can only return once the folder has been listed again, so the snapshot waits for
  // both in every pane.
  for (int i = 0; i < 6; ++i)
    QTRY_VERIFY(Pane(i)->FindNode(folders[i] + "/c.txt") &&
                Pane(i)->Selected(Pane(i)->FindNode(folders[i] + "/a.txt")));
  const QList<PaneState> after = capture();
  QCOMPARE(QRect(m->Left(), m->Top(), m->Width(), m->Height()), bounds);
  QCOMPARE(m->VP01->Height(), r1);
  QCOMPARE(m->VP02->Height(), r2);
  for (int i = 0; i < 6; ++i) {
    QCOMPARE(after[i].width, before[i].width);
    QCOMPARE(after[i].style, before[i].style);
    QCOMPARE(after[i].sort, before[i].sort);
    QCOMPARE(after[i].folder, before[i].folder);
    QCOMPARE(after[i].selected, before[i].selected);
    // Without this, two empty selections would count as equal and a lost selection on both sides
    // would pass.
    QCOMPARE(after[i].selected.size(), 2);
    QCOMPARE(after[i].focused, before[i].focused);
    QCOMPARE(Pane(i)->Font()->Size(), 12);
    QCOMPARE(ComboOf(Pane(i))->Font()->Size(), 12);
  }
  QCOMPARE(Box(), QString());
}

// A hidden panel's Tag holds the size it returns to. The save must write that Tag as the panel's
// size, and the load must put it back into the Tag while the panel stays hidden.
void TestSettings::hiddenPanelsKeepTheirTags() {
  Start();
  TMain* m = main_.get();
  m->N1x1Click(nullptr);
  TPanel* hidden[] = {m->HP12, m->HP13, m->HP21, m->HP22, m->HP23, m->VP02};
  // Gives each panel its own number, from 100 for HP12 in steps of ten to 150 for VP02, so a
  // swapped pair shows up. HP13 gets 110, which is the LV13 width expected below.
  for (int i = 0; i < 6; ++i) hidden[i]->SetTag(100 + 10 * i);
  m->SaveSettings();
  TIniFile ini(ini_);
  QCOMPARE(ini.ReadString("Main", "Layout", ""), "0");
  QCOMPARE(ini.ReadString("LV13", "Width", ""), "110");
  QCOMPARE(ini.ReadString("Main", "R2Height", ""), "150");
  QCOMPARE(ini.ReadString("Main", "TextSize", ""), "9");

  Start();
  m = main_.get();
  QCOMPARE(m->GetLayout(), 0);
  QVERIFY(!m->HP12->Visible() && !m->VP02->Visible());
  TPanel* again[] = {m->HP12, m->HP13, m->HP21, m->HP22, m->HP23, m->VP02};
  for (int i = 0; i < 6; ++i) QCOMPARE(int(again[i]->Tag()), 100 + 10 * i);
  QVERIFY(!m->LV12->Active());
  QVERIFY(m->LV11->Active());
  // The presets size the panes they bring back from those tags.
  m->N2x3Click(nullptr);
  QCOMPARE(m->HP12->Width(), 100);
  QCOMPARE(m->VP02->Height(), 150);
}

// Only the exact text "Yes" maximises; another case or a 1 counts as no, without a message.
void TestSettings::isMax_data() {
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<bool>("maximized");
  QTest::newRow("Yes") << QByteArray("Yes") << true;
  QTest::newRow("yes") << QByteArray("yes") << false;
  QTest::newRow("1") << QByteArray("1") << false;
}

void TestSettings::isMax() {
  QFETCH(QByteArray, value);
  QFETCH(bool, maximized);
  // Right and Bottom are edges, not sizes: 650 - 50 gives the width of 600 and 520 - 40 the height
  // of 480 expected below.
  WriteIni("[Main]\nLeft=50\nTop=40\nRight=650\nBottom=520\nIsMax=" + value + "\n");
  Start();
  TMain* m = main_.get();
  // A change of window state may arrive later through the event loop, hence the retry.
  QTRY_COMPARE(m->isMaximized(), maximized);
  TWindowPlacement p;
  GetWindowPlacement(m, &p);
  QCOMPARE(p.showCmd, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  QCOMPARE(p.rcNormalPosition, QRect(50, 40, 600, 480));
  // A maximised window saves the rectangle it returns to.
  m->SaveSettings();
  TIniFile ini(ini_);
  QCOMPARE(ini.ReadString("Main", "IsMax", ""), maximized ? "Yes" : "No");
  QCOMPARE(ini.ReadString("Main", "Right", ""), "650");
  QCOMPARE(ini.ReadString("Main", "Bottom", ""), "520");
  QCOMPARE(Box(), QString());
}

// An empty number raises one message and costs only its own key: the panes before it, the rest of
// its section and the section after it are still applied.
void TestSettings::emptyWidthIsReportedAndTheRestApplied() {
  QByteArray text = "[Main]\nLayout=4\n";
  for (const char* s : {"LV11", "LV12", "LV13"})
    text += QByteArray("[") + s + "]\nWidth=150\nViewStyle=3\nSortColumn=Size\n";
  // The view style after the empty width and the whole of LV22 are there to show that reading
  // continues past the failure.
  text += "[LV21]\nWidth=\nViewStyle=3\n[LV22]\nWidth=90\nViewStyle=0\n";
  WriteIni(text);
  Start();
  TMain* m = main_.get();
  QCOMPARE(Box(), QStringLiteral("Hexapane|'' is not a valid integer value."));
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(Pane(i)->ViewStyle(), vsxReport);
    QCOMPARE(Pane(i)->Header()->Columns()->Items(Pane(i)->Header()->SortColumn())->Text(), "Size");
  }
  // The key that failed keeps the width the panel had; the keys after it
  // are applied.
  QCOMPARE(Pane(3)->ViewStyle(), vsxReport);
  QCOMPARE(m->HP22->Width(), 90);
  QCOMPARE(Pane(4)->ViewStyle(), vsxIcon);
  // The start goes on: the panes are refreshed at the second tick.
  QVERIFY(m->RefreshTimer->Enabled());
  // The next save writes a number for the empty width and keeps the rest.
  m->SaveSettings();
  TIniFile ini(ini_);
  bool number = false;
  ini.ReadString("LV21", "Width", "").toInt(&number);
  QVERIFY(number);
  QCOMPARE(ini.ReadString("LV22", "ViewStyle", ""), "0");
  QCOMPARE(ini.ReadString("LV22", "Width", ""), "90");
}

// Leaves the window open and the file on disk. A failed step gives an empty array, because QVERIFY
// returns no value and cannot be used here; the caller has to check for it.
QByteArray TestSettings::ArrangedAndSaved() {
  QStringList folders;
  for (int i = 0; i < 6; ++i) {
    const QString f = dir_->filePath(QStringLiteral("pane%1").arg(i));
    if (!QDir().mkpath(f + "/folder")) return {};
    QFile file(f + "/a.txt");
    if (!file.open(QIODevice::WriteOnly)) return {};
    folders << f;
  }
  Start();
  TMain* m = main_.get();
  // No pane gets the list style or the sort by name, which are the defaults, so a value that falls
  // back to its default cannot pass for a kept one.
  const QList<TViewStyleEx> styles{vsxIcon, vsxSmallIcon, vsxReport, vsxReport, vsxThumbs, vsxIcon};
  const QStringList sorts{"Size", "Type", "Date Modified", "Size", "Type", "Size"};
  m->VP01->SetHeight(230);
  m->HP11->SetWidth(190);
  m->HP12->SetWidth(240);
  m->MITextSizeLargeClick(nullptr);
  for (int i = 0; i < 6; ++i) {
    TVirtualExplorerListviewEx* L = Pane(i);
    L->BrowseTo(TNamespace::FromPath(folders[i]));
    if (!QTest::qWaitFor([&] { return bool(L->FindNode(folders[i] + "/a.txt")); })) return {};
    L->SetViewStyle(styles[i]);
    m->SortByColumnCaption(L, sorts[i]);
    L->SetSelected(L->FindNode(folders[i] + "/folder"), true);
    L->SetFocusedNode(L->FindNode(folders[i] + "/a.txt"));
  }
  Pane(2)->SetShowHiddenItems(false);
  m->SetStatusLinesShown(false);
  m->SaveSettings();
  QFile f(ini_);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parses the text on its own, without TIniFile, so the check does not lean on the reader under
// test. "Layout=4" below "[Main]" becomes "Main/Layout" with the value "4"; a repeated key keeps
// its last value.
QMap<QString, QString> TestSettings::Values(const QByteArray& text) {
  QMap<QString, QString> values;
  QString section;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(u'[')) {
      section = line.mid(1, line.indexOf(u']') - 1);
    } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
      values.insert(section + u'/' + line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
  }
  return values;
}

void TestSettings::damagedValueLosesNothing_data() {
  QTest::addColumn<QString>("key");         // section/key
  QTest::addColumn<QByteArray>("value");    // what the file holds instead
  QTest::addColumn<QString>("message");     // the box at the start, if any
  QTest::addColumn<QString>("saved");       // after a save: "" as before, "*" anything
  QTest::addColumn<QStringList>("follow");  // other keys that follow from it
  const QString invalid = QStringLiteral("Hexapane|'%1' is not a valid integer value.");
  QTest::newRow("a layout of letters")
      << "Main/Layout" << QByteArray("abc") << invalid.arg("abc") << "4" << QStringList();
  // The number at the front is not salvaged: the whole text is refused and the save writes the
  // default size of 9.
  QTest::newRow("a comment after the text size")
      << "Main/TextSize" << QByteArray("3 ; comment") << invalid.arg("3 ; comment") << "9"
      << QStringList();
  QTest::newRow("a number beyond int") << "Main/Layout" << QByteArray("99999999999")
                                       << invalid.arg("99999999999") << "4" << QStringList();
  // The empty `saved` field demands that the save writes the same width as before the damage, not
  // an empty value or a zero.
  QTest::newRow("an empty width") << "LV11/Width" << QByteArray("") << invalid.arg("") << ""
                                  << QStringList();
  QTest::newRow("an empty left edge")
      << "Main/Left" << QByteArray("") << invalid.arg("") << "" << QStringList();
  // The pane was saved with the report style; an unreadable style drops it to the list, which is
  // stored as 2.
  QTest::newRow("a view style of letters")
      << "LV21/ViewStyle" << QByteArray("x") << invalid.arg("x") << "2" << QStringList();
  // Out of range: read as the nearest sound value, without a word.
  QTest::newRow("a reversed rectangle")
      << "Main/Right" << QByteArray("-400") << QString() << "" << QStringList();
  QTest::newRow("a window wider than X allows")
      << "Main/Right" << QByteArray("40000") << QString() << "" << QStringList();
  // The height is raised to 30. The window's lower edge moves with the row, which is why
  // Main/Bottom may differ as well.
  QTest::newRow("a negative row height")
      << "Main/R1Height" << QByteArray("-500") << QString()
      << "30"
      // the top row's panes show fewer items: their first shown item moves
      << QStringList{"LV11/ViewState", "LV12/ViewState", "LV13/ViewState", "Main/Bottom"};
  QTest::newRow("a negative pane width")
      << "LV22/Width" << QByteArray("-20") << QString()
      << "30"
      // the column above follows; both show fewer items, from another first one
      << QStringList{"LV12/Width", "LV12/ViewState", "LV22/ViewState", "Main/Right"};
  // The window becomes as wide as X allows, the last column takes it, and
  // the window starts at the work area's left edge.
  QTest::newRow("a pane wider than X allows")
      << "LV13/Width" << QByteArray("99999") << QString() << "*"
      << QStringList{"LV23/Width", "Main/Left", "Main/Right"};
}

// Saves an arranged window, damages one line of its file, restarts on it and saves again. Each key
// other than the damaged one and those listed in `follow` must then hold its old value.
void TestSettings::damagedValueLosesNothing() {
  QFETCH(QString, key);
  QFETCH(QByteArray, value);
  QFETCH(QString, message);
  QFETCH(QString, saved);
  QFETCH(QStringList, follow);
  const QByteArray before = ArrangedAndSaved();
  QVERIFY(!before.isEmpty());
  const QMap<QString, QString> held = Values(before);
  QVERIFY(held.contains(key));
  // The damaged line in place of the saved one.
  const QString section = key.section(u'/', 0, 0), name = key.section(u'/', 1);
  QByteArray damaged;
  QString at;
  for (const QByteArray& raw : before.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    // Names such as Width occur in every pane's section, so the current section is tracked to
    // damage just one of them.
    if (line.startsWith(u'[')) at = line.mid(1, line.indexOf(u']') - 1);
    // The equals sign is part of the match, so a longer key that begins with the same name is left
    // alone.
    damaged += at == section && line.startsWith(name + u'=') ? name.toUtf8() + '=' + value : raw;
    damaged += '\n';
  }
  // Splitting yields one piece more than there are line ends, and each piece got one back:
  // "a\nb\n" would come out as "a\nb\n\n". This removes the surplus.
  damaged.chop(1);
  // The first window is still open; Start destroys it, and that must not write over the damaged
  // text.
  WriteIni(damaged);
  // Drops what the arranging window may have recorded, so that the comparison sees the boxes of
  // the damaged start alone.
  boxes_.clear();
  Start();
  QCOMPARE(Box(), message);
  // The folders come back before anything is saved.
  for (int i = 0; i < 6; ++i)
    QTRY_VERIFY(Pane(i)->FindNode(dir_->filePath(QStringLiteral("pane%1/a.txt").arg(i))));
  main_->SaveSettings();
  QFile f(ini_);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QMap<QString, QString> after = Values(f.readAll());
  for (auto it = held.cbegin(); it != held.cend(); ++it) {
    if (it.key() == key || follow.contains(it.key())) continue;
    QVERIFY2(after.value(it.key()) == it.value(),
             qPrintable(it.key() + ": " + after.value(it.key()) + " instead of " + it.value()));
  }
  if (saved == u'*') {
    bool number = false;
    // The flag is needed because toInt gives 0 for text that is no number, and 0 would pass the
    // limit. It is read after the call has set it, since && evaluates its left side first.
    QVERIFY(after.value(key).toInt(&number) <= 32767 && number);
  } else {
    QCOMPARE(after.value(key), saved.isEmpty() ? held.value(key) : saved);
  }
}

// These values parse as integers but make no sense, so they are replaced without a message, unlike
// text that does not parse.
void TestSettings::outOfRangeValues_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("layout");
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("textSize");
  QTest::newRow("layout 7 runs no preset")
      << QByteArray("[Main]\nLayout=7\n") << 4 << int(vsxList) << 9;
  QTest::newRow("layout -1 runs no preset")
      << QByteArray("[Main]\nLayout=-1\n") << 4 << int(vsxList) << 9;
  QTest::newRow("view style 9 gives the list")
      << QByteArray("[LV11]\nViewStyle=9\n") << 4 << int(vsxList) << 9;
  QTest::newRow("view style -3 gives the list")
      << QByteArray("[LV11]\nViewStyle=-3\n") << 4 << int(vsxList) << 9;
  // Text sizes are held between 1 and 72: 2147483647 becomes 72, and 0 in the next row becomes 1.
  QTest::newRow("a text size too large to draw")
      << QByteArray("[Main]\nTextSize=2147483647\n") << 4 << int(vsxList) << 72;
  QTest::newRow("a text size of 0") << QByteArray("[Main]\nTextSize=0\n") << 4 << int(vsxList) << 1;
}

void TestSettings::outOfRangeValues() {
  QFETCH(QByteArray, text);
  QFETCH(int, layout);
  QFETCH(int, style);
  QFETCH(int, textSize);
  WriteIni(text);
  Start();
  QCOMPARE(main_->GetLayout(), layout);
  QCOMPARE(int(Pane(0)->ViewStyle()), style);
  QCOMPARE(Pane(0)->Font()->Size(), textSize);
  QCOMPARE(Box(), QString());
}

// Both ways of saving meet the same failure but report it differently: a close asks the user,
// while a minimise lets the exception out of Dispatch.
void TestSettings::failedSaveKeepsTheWindowOpen() {
  // A folder where the file should be: no write can succeed, even as root.
  QVERIFY(QDir().mkpath(ini_));
  Start();
  TMain* m = main_.get();
  QVERIFY(m->isVisible());
  // The error asks whether to close without saving; "Keep Open" keeps it.
  QVERIFY(!CloseFromWindowSystem());
  QVERIFY2(Box().startsWith(QStringLiteral("Hexapane|Unable to write to %1.\n\n").arg(ini_)),
           qPrintable(Box()));
  QVERIFY(Box().contains("without saving"));
  QCOMPARE(boxes_.size(), 1);
  QVERIFY(m->isVisible());
  // A minimise that cannot save is refused too.
  boxes_.clear();
  TMessage minimise{WM_SYSCOMMAND, SC_MINIMIZE, 0, 0};
  // The save has to come before the minimise, so that the exception leaves the window as it was.
  QVERIFY_THROWS_EXCEPTION(EIniFileException, m->Dispatch(minimise));
  QVERIFY(!m->isMinimized());
}

void TestSettings::unwritableFileClosesWithoutSaving() {
  QVERIFY(QDir().mkpath(ini_));
  Start();
  // Every close asks again, and "Close Without Saving" closes.
  QVERIFY(!CloseFromWindowSystem());
  QVERIFY(!CloseFromWindowSystem());
  QCOMPARE(boxes_.size(), 2);
  answer_ = true;
  QVERIFY(CloseFromWindowSystem());
  QCOMPARE(boxes_.size(), 3);
  // The folder is still there: closing without saving neither removed nor replaced it.
  QVERIFY(QFileInfo(ini_).isDir());
}

void TestSettings::writableFileInAFolderThatRefusesNewFiles() {
  WriteIni("; kept\n[Main]\nLayout=0\n");
  const QString folder = dir_->path();
  // Deleting a file needs write permission on its folder, so the permissions must be back before
  // cleanup removes the temporary directory, also after a failed check.
  const auto restore = qScopeGuard([&] {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  });
  // The folder refuses a new file (root may write anyway: the refusal is
  // then made up); the file itself may be changed.
  QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  // Root passes this check whatever the permission bits say, and only then is the refusal
  // simulated; cleanup removes the hook.
  if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
    TIniFile::RefuseTemporaryForTesting = [] { return true; };
  Start();
  QCOMPARE(main_->GetLayout(), 0);
  main_->N2x2Click(nullptr);
  // The prepared answer is to keep the window open, so an accepted close already means that the
  // save succeeded.
  QVERIFY(CloseFromWindowSystem());
  QCOMPARE(Box(), QString());
  TIniFile ini(ini_);
  QCOMPARE(ini.ReadString("Main", "Layout", ""), "3");
  // The save edits the existing text: a comment line it does not understand stays at the top.
  QVERIFY(ini.Text().startsWith("; kept\n"));
  // Nothing was left beside it.
  QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"hexapane.ini"});
}

void TestSettings::saveTrigger_data() {
  QTest::addColumn<quintptr>("command");
  QTest::addColumn<bool>("saves");
  QTest::newRow("SC_CLOSE") << quintptr(SC_CLOSE) << true;
  QTest::newRow("SC_MINIMIZE") << quintptr(SC_MINIMIZE) << true;
  // The command is compared whole. Masking off the low four bits, as Win32 programs commonly do,
  // would turn this back into SC_CLOSE and save.
  QTest::newRow("SC_CLOSE + 3") << quintptr(SC_CLOSE + 3) << false;
  QTest::newRow("SC_MINIMIZE + 1") << quintptr(SC_MINIMIZE + 1) << false;
  QTest::newRow("SC_MOVE") << quintptr(SC_MOVE) << false;
  QTest::newRow("SC_SIZE") << quintptr(SC_SIZE) << false;
  QTest::newRow("SC_RESTORE") << quintptr(SC_RESTORE) << false;
}

void TestSettings::saveTrigger() {
  QFETCH(quintptr, command);
  QFETCH(bool, saves);
  Start();
  TMessage message{WM_SYSCOMMAND, command, 0, 0};
  main_->Dispatch(message);
  // Each row has its own empty folder, so the mere existence of the file tells whether this
  // command saved.
  QCOMPARE(QFile::exists(ini_), saves);
}

// Closing from code and closing from the window system both hide the window, but only the second
// writes the file.
void TestSettings::programmaticCloseSavesNothing() {
  Start();
  main_->Close();
  QVERIFY(!main_->isVisible());
  QVERIFY(!QFile::exists(ini_));
  // The window system's close saves.
  Start();
  QVERIFY(CloseFromWindowSystem());
  QVERIFY(QFile::exists(ini_));
}

void TestSettings::cutViewStateRestoresNothing() {
  const QString folder = dir_->filePath("shown");
  QVERIFY(QDir().mkpath(folder + "/inner"));
  Start();
  Pane(0)->BrowseTo(TNamespace::FromPath(folder));
  QTRY_VERIFY(Pane(0)->FindNode(folder + "/inner"));
  // Starts from a valid text taken from a live pane, so the cut below is the only thing wrong with
  // it.
  QString text = CaptureViewStateText(Pane(0));
  // Cut inside the view's name, the last part of the bytes.
  text.chop(4);
  WriteIni("[LV11]\nViewState=" + text.toLatin1() + "\nSortColumn=Size\n");
  Start();
  // A cut view state is dropped as a whole: the folder, which lies before the cut, is not applied
  // either. The sort column after it still is.
  QCOMPARE(Pane(0)->RootFolderNamespace(), TNamespace::Desktop());
  QCOMPARE(Pane(0)->Header()->Columns()->Items(Pane(0)->Header()->SortColumn())->Text(), "Size");
  QCOMPARE(Box(), QString());
}

void TestSettings::mangledFilesLoad_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("message");
  QTest::newRow("empty") << QByteArray() << QString();
  QByteArray binary(4096, '\0');
  // A fixed pattern, the same in every run. 7919 is odd, so any 256 bytes in a row contain each
  // byte value once, zeros, brackets, equals signs and line ends included; the first two are 13
  // and 252.
  for (int i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919 + 13) & 0xFF);
  QTest::newRow("binary") << binary << QString();
  // A single box is expected, for Left, although another odd number follows in the next section.
  QTest::newRow("every value mangled")
      << QByteArray("[Main]\nIsMax=\x01\xff\nLeft=x\n[LV11]\nWidth=1e3\n")
      << QStringLiteral("Hexapane|'x' is not a valid integer value.");
  // Each number fits an int, so there is no message, but Right minus Left is 4294967295 and does
  // not fit. Sizes must not be worked out from the raw values in int.
  QTest::newRow("huge numbers")
      << QByteArray(
             "[Main]\nLeft=-2147483648\nTop=2147483647\nRight=2147483647\n"
             "Bottom=-2147483648\nR1Height=2147483647\n[LV11]\nWidth=-2147483648\n")
      << QString();
  QTest::newRow("a number beyond int")
      << QByteArray("[Main]\nLayout=99999999999\n")
      << QStringLiteral("Hexapane|'99999999999' is not a valid integer value.");
  // The message quotes only the first 64 characters and an ellipsis; the full value of 1048577
  // characters would make an unusable box.
  QTest::newRow("a megabyte where a number belongs")
      << QByteArray("[Main]\nLeft=") + QByteArray(1 << 20, '7') + "x\n"
      << QStringLiteral("Hexapane|'%1\u2026' is not a valid integer value.").arg(QString(64, u'7'));
  QTest::newRow("a view state of junk")
      << QByteArray("[LV11]\nViewState=FFFFFFFF00zz\n[LV12]\nViewState=") + QByteArray(5000, 'F') +
             "\n"
      << QString();
}

// Checks the damaged start, then that one save repairs the file: the second start must be silent
// and leave the refresh timer running.
void TestSettings::mangledFilesLoad() {
  QFETCH(QByteArray, text);
  QFETCH(QString, message);
  WriteIni(text);
  Start();
  QCOMPARE(Box(), message);
  // The next save writes a file that loads without a word.
  main_->SaveSettings();
  boxes_.clear();
  Start();
  QCOMPARE(Box(), QString());
  QVERIFY(main_->RefreshTimer->Enabled());
}

// The file holds seconds and LocationWatch takes milliseconds, so 30 becomes 30000. Zero means
// never, and a negative number is treated and saved as zero.
void TestSettings::remoteRefresh_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("ms");
  QTest::addColumn<QString>("saved");
  QTest::newRow("an older file: never") << QByteArray("[Main]\nLayout=4\n") << 0 << "0";
  QTest::newRow("every 30 seconds") << QByteArray("[Main]\nRemoteRefresh=30\n") << 30000 << "30";
  QTest::newRow("negative: never") << QByteArray("[Main]\nRemoteRefresh=-5\n") << 0 << "0";
}

void TestSettings::remoteRefresh() {
  QFETCH(QByteArray, text);
  QFETCH(int, ms);
  QFETCH(QString, saved);
  // The interval is static and outlives the window, so it is put back for the tests that follow.
  const auto reset = qScopeGuard([] { LocationWatch::SetPollInterval(0); });
  // A value no row expects: it shows that loading sets the interval even when the file lacks the
  // key.
  LocationWatch::SetPollInterval(12345);  // what a window before left
  WriteIni(text);
  Start();
  QCOMPARE(LocationWatch::PollInterval(), ms);
  QCOMPARE(Box(), QString());
  main_->SaveSettings();
  QFile f(ini_);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(Values(f.readAll()).value(QStringLiteral("Main/RemoteRefresh")), saved);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestSettings)

#include "tst_settings.moc"
