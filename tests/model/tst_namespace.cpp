// The namespace: parents up to the Desktop, parsing names, the desktop
// directory, typed paths, item identifiers, the Desktop and Computer
// folders; and the raw file-name codec they rest on.
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/VolumeList.h"
#include "platform/shell/core/Volumes.h"
#include "platform/shell/model/FolderModel.h"

// Gives every test a fresh temporary home, so that the expected paths of the home and the Desktop
// come from that tree and not from the user's real directories. The slots ending in _data fill
// tables, which the slot of the same name then fetches one row at a time. The folder tests load a
// model and compare its rows, and the volume test compares a shared list with a direct read. HOME
// and XDG_CONFIG_HOME belong to the whole process, so init and cleanup must stay a pair. The
// declaration here lets an optional namespace be a column of the parse table.
Q_DECLARE_METATYPE(std::optional<TNamespace>)

class TestNamespace : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void parentChainEndsAtTheDesktop();
  void homeIsAnOrdinaryDirectory();
  void parsingNames();
  void desktopDirectory_data();
  void desktopDirectory();
  void parse_data();
  void parse();
  void identifiersRoundTrip_data();
  void identifiersRoundTrip();
  void fileNameCodec_data();
  void fileNameCodec();
  void dirExists();
  void desktopFolderListsHomeComputerAndDesktopFiles();
  void desktopWithoutDirectory();
  void mountTable();
  void volumeListIsReadOffTheGuiThread();

 private:
  // Null until the first init, then replaced before each test function and each data row; Home()
  // may not be called earlier.
  std::unique_ptr<TestTree> homeTree_;
  // What the variables held before init. qgetenv gives an empty array both for an unset and for an
  // empty variable.
  QByteArray savedHome_, savedConfig_;
  const TestTree& Home() const { return *homeTree_; }
};

void TestNamespace::init() {
  // Each test gets a home of its own: the desktop directory follows it.
  savedHome_ = qgetenv("HOME");
  savedConfig_ = qgetenv("XDG_CONFIG_HOME");
  homeTree_ = std::make_unique<TestTree>();
  qputenv("HOME", homeTree_->Path());
  // Otherwise a user-dirs file of the real user could name another desktop directory, and the
  // tests that expect "/Desktop" below the temporary home would depend on the machine.
  qunsetenv("XDG_CONFIG_HOME");
}

void TestNamespace::cleanup() {
  qputenv("HOME", savedHome_);
  // An empty saved value is taken as "was not set": the variable is removed rather than left
  // behind as an empty string.
  if (savedConfig_.isEmpty()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", savedConfig_);
  }
}

void TestNamespace::parentChainEndsAtTheDesktop() {
  // What the up button walks through: below "/" to "/", then Computer, then
  // the Desktop, then nothing.
  std::optional<TNamespace> n = TNamespace::FromPath(QByteArray("/usr/share/doc"));
  QStringList chain;
  // Ends because the Desktop has no parent; a parent leading back into the chain would keep the
  // loop running forever.
  while (n) {
    // The two places get markers: Computer's parsing name is empty, and the Desktop's is a path
    // that would look like any other directory.
    chain << (n->IsComputer()  ? QStringLiteral("<Computer>")
              : n->IsDesktop() ? QStringLiteral("<Desktop>")
                               : n->GetNameForParsing());
    n = n->Parent();
  }
  QCOMPARE(chain,
           (QStringList{"/usr/share/doc", "/usr/share", "/usr", "/", "<Computer>", "<Desktop>"}));
  QVERIFY(!TNamespace::Desktop().Parent());
  // A default-made namespace is invalid, and asking it for a parent must give nothing too.
  QVERIFY(!TNamespace().Parent());
}

void TestNamespace::homeIsAnOrdinaryDirectory() {
  const TNamespace home = TNamespace::Home();
  QVERIFY(home.IsFileSystem());
  QCOMPARE(home.RawPath(), Home().Path());
  // The home's parent is the directory above it, not the Desktop, although the Desktop folder
  // lists the home as an item. Parent() returns an optional, so an empty one fails here as well.
  QCOMPARE(home.Parent(), TNamespace::FromPath(ParentPath(Home().Path())));
}

void TestNamespace::parsingNames() {
  QCOMPARE(TNamespace::Computer().GetNameForParsing(), QString());
  // No Desktop directory and no user-dirs file exist in this home, so the name is the default
  // path, given whether or not the directory is there.
  QCOMPARE(TNamespace::Desktop().GetNameForParsing(),
           QString::fromUtf8(Home().Path() + "/Desktop"));
  QCOMPARE(TNamespace::FromPath(QByteArray("/")).GetNameForParsing(), QStringLiteral("/"));
  QCOMPARE(TNamespace::FromPath(QByteArray("/a/b/")).GetNameForParsing(), QStringLiteral("/a/b"));
  QCOMPARE(TNamespace::Desktop().GetNameInFolder(), QStringLiteral("Desktop"));
  QCOMPARE(TNamespace::Computer().GetNameInFolder(), QStringLiteral("Computer"));
  // The root has no last component to show, so its name in a folder is the slash itself.
  QCOMPARE(TNamespace::FromPath(QByteArray("/")).GetNameInFolder(), QStringLiteral("/"));
  QCOMPARE(TNamespace::FromPath(QByteArray("/a/b")).GetNameInFolder(), QStringLiteral("b"));
  QVERIFY(TNamespace::Desktop().IsFolder());
  QVERIFY(TNamespace::Computer().IsFolder());
  QVERIFY(TNamespace::FromPath(QByteArray("/")).IsFolder());
  QVERIFY(!TNamespace().IsValid());
  QVERIFY(!TNamespace::FromPath(QByteArray("relative")).IsValid());
  QCOMPARE(TNamespace::FromPath(QByteArray("/a")).Child("b"),
           TNamespace::FromPath(QByteArray("/a/b")));
  QCOMPARE(TNamespace::Desktop().Child("x").RawPath(), Home().Path() + "/Desktop/x");
  // Computer has no directory behind it to which a name could be appended, unlike the Desktop in
  // the check before.
  QVERIFY(!TNamespace::Computer().Child("x").IsValid());
}

void TestNamespace::desktopDirectory_data() {
  QTest::addColumn<QByteArray>("userDirs");  // empty: no file
  QTest::addColumn<QByteArray>("expected");  // relative to the home
  QTest::newRow("no user-dirs file") << QByteArray() << QByteArray("/Desktop");
  QTest::newRow("below home") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n")
                              << QByteArray("/Bureau");
  // Spaces before the key and around the equals sign are accepted, and the comment and the other
  // key are passed over.
  QTest::newRow("with comments and others")
      << QByteArray(
             "# a comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n  XDG_DESKTOP_DIR = "
             "\"$HOME/Työpöytä\"\n")
      << QByteArray("/Työpöytä");
  // The slash after $HOME is dropped, so nothing is expected after the home's path.
  QTest::newRow("the home itself") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\n") << QByteArray();
  QTest::newRow("no desktop entry")
      << QByteArray("XDG_MUSIC_DIR=\"$HOME/Music\"\n") << QByteArray("/Desktop");
}

void TestNamespace::desktopDirectory() {
  QFETCH(QByteArray, userDirs);
  QFETCH(QByteArray, expected);
  TestTree config;
  // The file is looked up through this separate tree, while $HOME inside it still stands for the
  // home tree; cleanup puts the variable back.
  qputenv("XDG_CONFIG_HOME", config.Path());
  if (!userDirs.isEmpty()) {
    QFile f(QString::fromUtf8(config.PathOf("user-dirs.dirs")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(userDirs);
  }
  QCOMPARE(DesktopDirectoryRaw(), Home().Path() + expected);
  QCOMPARE(DesktopDirectory(), QString::fromUtf8(Home().Path() + expected));
}

void TestNamespace::parse_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<std::optional<TNamespace>>("expected");
  // Wraps the path in an optional because a table cell must have exactly the type its column was
  // declared with.
  const auto path = [](const char* p) {
    return std::optional(TNamespace::FromPath(QByteArray(p)));
  };
  QTest::newRow("absolute") << "/usr/share" << path("/usr/share");
  // The doubled slash and the "." go, "lib/.." cancels out and the last slash is dropped, which
  // leaves "/usr/share".
  QTest::newRow("cleaned") << "/usr//./lib/../share/" << path("/usr/share");
  QTest::newRow("root") << "/" << path("/");
  // An empty optional means the text is refused: a relative path is not completed from the current
  // directory.
  QTest::newRow("relative") << "usr/share" << std::optional<TNamespace>();
  QTest::newRow("empty") << "" << std::optional<TNamespace>();
  QTest::newRow("desktop") << "Desktop" << std::optional(TNamespace::Desktop());
  QTest::newRow("computer") << "Computer" << std::optional(TNamespace::Computer());
  // %E9 becomes the single byte E9, which is not valid UTF-8 by itself; the path must keep it as
  // it is.
  QTest::newRow("file url with raw bytes") << "file:///tmp/caf%E9" << path("/tmp/caf\xe9");
  QTest::newRow("file url, localhost") << "file://localhost/tmp/a%20b" << path("/tmp/a b");
  // The kernel would stop at the NUL byte and show "/tmp/x" as another folder.
  QTest::newRow("file url with a NUL byte") << "file:///tmp/x/%00" << std::optional<TNamespace>();
  QTest::newRow("file url, NUL inside a name")
      << "file:///tmp/a%00b" << std::optional<TNamespace>();
  QTest::newRow("typed NUL") << QStringLiteral("/tmp/x/") + QChar(0) << std::optional<TNamespace>();
}

void TestNamespace::parse() {
  QFETCH(QString, text);
  QFETCH(std::optional<TNamespace>, expected);
  QCOMPARE(TNamespace::Parse(text), expected);
}

void TestNamespace::identifiersRoundTrip_data() {
  QTest::addColumn<TNamespace>("item");
  QTest::newRow("desktop") << TNamespace::Desktop();
  QTest::newRow("computer") << TNamespace::Computer();
  QTest::newRow("root") << TNamespace::FromPath(QByteArray("/"));
  QTest::newRow("not utf-8") << TNamespace::FromPath(QByteArray("/tmp/\xff\xfe x"));
}

void TestNamespace::identifiersRoundTrip() {
  QFETCH(TNamespace, item);
  QCOMPARE(TNamespace::FromIdentifier(item.Identifier()), item);
  QVERIFY(!TNamespace::FromIdentifier("garbage").IsValid());
  // The length is passed because the constructor would otherwise stop at the first NUL, and the
  // check would see a harmless path. The 10 bytes include the literal's own terminator.
  QVERIFY(!TNamespace::FromIdentifier(QByteArray("F/tmp/x/\0", 10)).IsValid());
  QVERIFY(!TNamespace::FromPath(QByteArray("/tmp/x/\0y", 10)).IsValid());
  // Typed home paths resolve too.
  QCOMPARE(TNamespace::Parse(QStringLiteral("~")), std::optional(TNamespace::Home()));
  QCOMPARE(TNamespace::Parse(QStringLiteral("~/x")),
           std::optional(TNamespace::FromPath(Home().Path() + "/x")));
}

void TestNamespace::fileNameCodec_data() {
  QTest::addColumn<QByteArray>("raw");
  QTest::addColumn<bool>("valid");
  QTest::newRow("ascii") << QByteArray("plain.txt") << true;
  QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << true;
  QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80.png") << true;
  QTest::newRow("latin-1") << QByteArray("caf\xe9.txt") << false;
  QTest::newRow("stray bytes") << QByteArray("\xff\xfe") << false;
  // The first two bytes of the three that make the euro sign in the "utf-8" row.
  QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << false;
  // C0 AF would spell "/" (2F) in two bytes; UTF-8 allows only the shortest form.
  QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
  // ED A0 80 works out to U+D800, half of a surrogate pair, which UTF-8 may not encode.
  QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80z") << false;
  QTest::newRow("emoji then stray") << QByteArray("\xf0\x9f\x98\x80\xed") << false;
}

void TestNamespace::fileNameCodec() {
  QFETCH(QByteArray, raw);
  QFETCH(bool, valid);
  QCOMPARE(IsValidUtf8(raw), valid);
  const QString text = DecodeFileName(raw);
  // Holds for invalid names too: a name that came back with other bytes would refer to another
  // file.
  QCOMPARE(EncodeFileName(text), raw);
  if (valid) QCOMPARE(text, QString::fromUtf8(raw));
}

void TestNamespace::dirExists() {
  TestTree t;
  t.Dir("d\xe9");
  t.File("f");
  // Decoded with the codec, since fromUtf8 would replace the byte E9 and the directory would not
  // be found under the changed name.
  QVERIFY(DirExistsW(DecodeFileName(t.PathOf("d\xe9"))));
  QVERIFY(!DirExistsW(QString::fromUtf8(t.PathOf("f"))));
  QVERIFY(!DirExistsW(QString::fromUtf8(t.PathOf("none"))));
  QVERIFY(!DirExistsW(QString()));
}

void TestNamespace::desktopFolderListsHomeComputerAndDesktopFiles() {
  QCOMPARE(::mkdir((Home().Path() + "/Desktop").constData(), 0755), 0);
  Home().File("Desktop/note.txt");
  Home().Dir("Desktop/Projects");
  CheckedModel m;
  m.SetFolder(TNamespace::Desktop());
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"Home", "Computer", "Projects", "note.txt"}));
  QCOMPARE(m.ItemNamespace(m.index(0, 0)), TNamespace::Home());
  QCOMPARE(m.ItemNamespace(m.index(1, 0)), TNamespace::Computer());
  QCOMPARE(m.ItemNamespace(m.index(3, 0)).RawPath(), Home().Path() + "/Desktop/note.txt");
  QCOMPARE(m.index(1, 2).data().toString(), QStringLiteral("System Folder"));
  QVERIFY(m.index(1, 0).data(FolderModel::IsFolderRole).toBool());
  QCOMPARE(m.IndexOf(TNamespace::Computer()).row(), 1);
  QCOMPARE(m.IndexOfPath(Home().Path()).row(), 0);
  QCOMPARE(m.IndexOfPath(Home().Path() + "/Desktop/note.txt").row(), 3);
  QCOMPARE(m.RawDirectory(), Home().Path() + "/Desktop");
  // Home and Computer keep their place in any order, and keep their names.
  m.SortTree(0, sdDescending);
  QVERIFY_CONSISTENT(m);
  QTRY_VERIFY(!m.IsSorting());
  QVERIFY_CONSISTENT(m);
  // Descending order still puts the folder before the file, and with one of each the list reads as
  // before.
  QCOMPARE(RowNames(m), (QList<QByteArray>{"Home", "Computer", "Projects", "note.txt"}));
  // Places, not files: neither can be renamed.
  QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
  QVERIFY(!(m.flags(m.index(1, 0)) & Qt::ItemIsEditable));
  // A change in the desktop directory shows up.
  Home().File("Desktop/new.txt");
  // Made before the change is applied, so that the signal cannot be missed. The file already
  // exists by then; the model is only told which name to look at.
  QSignalSpy applied(&m, &FolderModel::changesApplied);
  m.ApplyChanges({"new.txt"});
  QVERIFY_CONSISTENT(m);
  QVERIFY(applied.wait());
  QVERIFY_CONSISTENT(m);
  QVERIFY(m.IndexOfName("new.txt").isValid());
  // Home and Computer, then Projects, note.txt and new.txt.
  QCOMPARE(m.rowCount(), 5);
}

void TestNamespace::desktopWithoutDirectory() {
  CheckedModel m;
  QSignalSpy failed(&m, &FolderModel::loadFailed);
  m.SetFolder(TNamespace::Desktop());
  QVERIFY_CONSISTENT(m);
  QVERIFY(WaitForLoad(m));
  QVERIFY_CONSISTENT(m);
  // A missing desktop directory is not a failed load: the two places are still listed, without any
  // files.
  QCOMPARE(failed.size(), 0);
  QCOMPARE(RowNames(m), (QList<QByteArray>{"Home", "Computer"}));
}

void TestNamespace::mountTable() {
  const QByteArray table =
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "/dev/vda / ext4 rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "/dev/sdc1 /data ext4 rw 0 0\n"
      "/dev/sdd1 /data xfs rw 0 0\n"
      "portal /run/user/1000/doc fuse.portal rw 0 0\n";
  // Of eleven lines five remain: proc, sysfs, cgroup2, /run and the portal are left out, and the
  // two mounts on /data count as one. The tmpfs on /tmp stays, so the type alone does not decide.
  // The \040 is octal for 32, a space.
  const std::vector<VolumeInfo> v = ParseMountTable(table);
  QStringList points;
  for (const VolumeInfo& i : v) points << DecodeFileName(i.mountPoint);
  QCOMPARE(points, (QStringList{"/", "/tmp", "/media/usb stick", "/mnt/nfs", "/data"}));
  QCOMPARE(v[0].TypeName(), QStringLiteral("Local Disk (ext4)"));
  QCOMPARE(v[1].TypeName(), QStringLiteral("RAM Disk (tmpfs)"));
  QCOMPARE(v[2].TypeName(), QStringLiteral("Removable Disk (vfat)"));
  QCOMPARE(v[3].TypeName(), QStringLiteral("Network Drive (nfs4)"));
  QCOMPARE(v[4].fileSystemType, QStringLiteral("xfs"));  // the later mount hides the earlier
  QCOMPARE(v[2].DisplayName(), QStringLiteral("/media/usb stick"));
}

// The address box reads the volumes from a list filled on a worker.
void TestNamespace::volumeListIsReadOffTheGuiThread() {
  TVolumeList& list = TVolumeList::Instance();
  QSignalSpy changed(&list, &TVolumeList::changed);
  // The first reading may still be under way; the macro runs the event loop while it waits, so the
  // result can arrive.
  QTRY_VERIFY(list.IsKnown());
  QStringList known, direct;
  for (const VolumeInfo& v : list.Volumes()) known << DecodeFileName(v.mountPoint);
  for (const VolumeInfo& v : MountedVolumes()) direct << DecodeFileName(v.mountPoint);
  // The order must agree as well, and the mounts must not change between the two readings.
  QCOMPARE(known, direct);
  // Asked again: read again, on a worker, and announced.
  const qsizetype before = changed.size();
  // The first reading may have signalled already, so only a count above the earlier one proves
  // this refresh. The signal is expected even when the volumes are the same as before.
  list.Refresh();
  QTRY_VERIFY(changed.size() > before);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNamespace)
#include "tst_namespace.moc"
