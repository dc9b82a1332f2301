// The change notifier against the real file system: changes made in a watched
// temporary folder reach the controls watching it, batched, on the GUI thread.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/shell/watch/InotifyWatcher.h"

namespace {

// The quiet interval the window sets, and how long a batch may take beyond it
// on a busy machine.
constexpr int kRefreshRate = 250;
constexpr int kArrival = kRefreshRate + 2000;

// A control that records what it is told.
class FakePane : public QObject, public IVirtualChangeNotifyTarget {
  Q_OBJECT
 public:
  QList<TKernelChangeBatch> batches;
  int armed = 0;  // notices that the folder's watch was armed, kept apart

  void KernelChangesNotified(const TKernelChangeBatch& batch) override {
    if (batch.armed) ++armed;
    if (batch.armed && batch.names.isEmpty() && !batch.folderGone && !batch.overflow &&
        batch.error.isEmpty() && batch.resolvedError.isEmpty())
      return;
    batches.append(batch);
    emit Notified();
  }
  QList<QByteArray> AllNames() const {
    QList<QByteArray> names;
    for (const TKernelChangeBatch& b : batches) names += b.names;
    return names;
  }
  bool Heard(const QByteArray& name) const { return AllNames().contains(name); }

 signals:
  void Notified();
};

void WriteFile(const QString& path, const QByteArray& data, QIODevice::OpenMode mode) {
  QFile f(path);
  QVERIFY2(f.open(mode), qPrintable(f.errorString()));
  QCOMPARE(f.write(data), data.size());
}

}  // namespace

class TestNotifier : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void specialFolderWatchNeedsARegisteredControl();
  void init();
  void cleanup();

  void followsChanges_data();
  void followsChanges();
  void accessTimeAloneDoesNotArrive_data();
  void accessTimeAloneDoesNotArrive();
  void kindsAreFilteredPerControl();
  void rawNamesArriveUnchanged();

  void burstArrivesAsOneBatch();
  void continuousWritesStillArrive();

  void emptyWatchFolderStopsUpdates();
  void controlsNotRegisteredGetNothing_data();
  void controlsNotRegisteredGetNothing();
  void twoControlsShareOneFolder();
  void controlDestroyedWhileBatchOnItsWay();

  void folderGoneIsReported_data();
  void folderGoneIsReported();
  void watchErrorIsReported_data();
  void watchErrorIsReported();
  void deadWatchIsArmedAgain_data();
  void deadWatchIsArmedAgain();
  void folderMadeAgainAtOnceStaysWatched();
  void watchLimitLiftedByRearm();
  void pathLongerThanPathMaxIsWatched();

 private:
  QString Path(const QString& name) const { return dir_->filePath(name); }
  // Registers a new pane and makes `folder` its watch folder, armed.
  std::unique_ptr<FakePane> Watch(const QString& folder,
                                  TVirtualKernelNotifyEvents events = AllKernelNotifiers);

  QTemporaryDir home_;
  std::unique_ptr<QTemporaryDir> dir_;
};

void TestNotifier::initTestCase() {
  QVERIFY(home_.isValid());
  // The special folders resolve below a home of our own.
  qputenv("HOME", QFile::encodeName(home_.path()));
  qunsetenv("XDG_CONFIG_HOME");
  for (const char* sub : {"Desktop", "Documents", "Public"}) QVERIFY(QDir(home_.path()).mkdir(sub));
  VirtualShellNotifyRefreshRate = kRefreshRate;
}

// Runs first: no control has been registered in this process yet.
void TestNotifier::specialFolderWatchNeedsARegisteredControl() {
  QVERIFY(!ChangeNotifier()->RegisterKernelSpecialFolderWatch(CSIDL_DESKTOP));

  FakePane pane;
  ChangeNotifier()->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  for (int csidl : {CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_COMMON_DOCUMENTS}) {
    QVERIFY2(ChangeNotifier()->RegisterKernelSpecialFolderWatch(csidl),
             qPrintable(QString::number(csidl)));
  }
  QVERIFY(!ChangeNotifier()->RegisterKernelSpecialFolderWatch(7));
  QTRY_VERIFY(ChangeNotifier()->IsWatching(QFile::encodeName(home_.filePath("Public"))));

  // A pane on the desktop directory hears its changes through the shared watch.
  ChangeNotifier()->NotifyWatchFolder(&pane, home_.filePath("Desktop"));
  WriteFile(home_.filePath("Desktop/note.txt"), "x", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(pane.Heard("note.txt"), kArrival);
}

void TestNotifier::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  WriteFile(Path("a.txt"), "hello", QIODevice::WriteOnly);
}

void TestNotifier::cleanup() {
  dir_.reset();
}

std::unique_ptr<FakePane> TestNotifier::Watch(const QString& folder,
                                              TVirtualKernelNotifyEvents events) {
  auto pane = std::make_unique<FakePane>();
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(pane.get(), events);
  [&] {
    QVERIFY(notifier->NotifyWatchFolder(pane.get(), folder));
    QTRY_VERIFY(notifier->IsWatching(QFile::encodeName(folder)));
  }();
  return pane;
}

enum class Op { Create, Rename, Delete, Append, Touch, Chmod, MakeFolder };
Q_DECLARE_METATYPE(Op)

void TestNotifier::followsChanges_data() {
  QTest::addColumn<Op>("op");
  QTest::addColumn<QList<QByteArray>>("names");
  QTest::newRow("create") << Op::Create << QList<QByteArray>{"new.txt"};
  QTest::newRow("rename") << Op::Rename << QList<QByteArray>{"a.txt", "b.txt"};
  QTest::newRow("delete") << Op::Delete << QList<QByteArray>{"a.txt"};
  QTest::newRow("append") << Op::Append << QList<QByteArray>{"a.txt"};
  QTest::newRow("touch") << Op::Touch << QList<QByteArray>{"a.txt"};
  QTest::newRow("chmod") << Op::Chmod << QList<QByteArray>{"a.txt"};
  QTest::newRow("make folder") << Op::MakeFolder << QList<QByteArray>{"sub"};
}

void TestNotifier::followsChanges() {
  QFETCH(Op, op);
  QFETCH(QList<QByteArray>, names);
  const auto pane = Watch(dir_->path());
  switch (op) {
    case Op::Create:
      WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
      break;
    case Op::Rename:
      QVERIFY(QFile::rename(Path("a.txt"), Path("b.txt")));
      break;
    case Op::Delete:
      QVERIFY(QFile::remove(Path("a.txt")));
      break;
    case Op::Append:
      WriteFile(Path("a.txt"), " world", QIODevice::Append);
      break;
    case Op::Touch:
      QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(Path("a.txt")), nullptr, 0), 0);
      break;
    case Op::Chmod:
      QCOMPARE(chmod(QFile::encodeName(Path("a.txt")), 0600), 0);
      break;
    case Op::MakeFolder:
      QVERIFY(QDir(dir_->path()).mkdir("sub"));
      break;
  }
  QTRY_VERIFY_WITH_TIMEOUT(!pane->batches.isEmpty(), kArrival);
  // The pane heard once that its folder's watch was armed (a pane that had
  // begun listing before then lists again).
  QCOMPARE(pane->armed, 1);
  const TKernelChangeBatch& batch = pane->batches.first();
  QCOMPARE(batch.names, names);
  QCOMPARE(batch.folder, dir_->path());
  QCOMPARE(batch.rawFolder, QFile::encodeName(dir_->path()));
  QVERIFY(!batch.folderGone);
  QVERIFY(batch.error.isEmpty());
}

// What does not arrive is seen against a later change that does: both travel
// the same way, so once the marker is heard the other would have been too.
void TestNotifier::accessTimeAloneDoesNotArrive_data() {
  QTest::addColumn<bool>("setAccessTime");
  QTest::newRow("read the file") << false;
  QTest::newRow("set its access time") << true;
}

void TestNotifier::accessTimeAloneDoesNotArrive() {
  QFETCH(bool, setAccessTime);
  const auto pane = Watch(dir_->path());
  if (setAccessTime) {
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    QCOMPARE(utimensat(AT_FDCWD, QFile::encodeName(Path("a.txt")), times, 0), 0);
  } else {
    QFile f(Path("a.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("hello"));
  }
  WriteFile(Path("marker"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(pane->Heard("marker"), kArrival);
  QVERIFY(!pane->Heard("a.txt"));
}

void TestNotifier::kindsAreFilteredPerControl() {
  // The wider control first: the shared watch is armed for all kinds at once.
  const auto all = Watch(dir_->path());
  const auto namesOnly = Watch(dir_->path(), {vkneFileName});
  WriteFile(Path("a.txt"), "more", QIODevice::Append);
  WriteFile(Path("marker"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(namesOnly->Heard("marker") && all->Heard("marker"), kArrival);
  QVERIFY(all->Heard("a.txt"));
  QVERIFY(!namesOnly->Heard("a.txt"));
}

void TestNotifier::rawNamesArriveUnchanged() {
  const auto pane = Watch(dir_->path());
  const QByteArray name("caf\xe9-\xff.bin");  // not UTF-8
  const QByteArray path = QFile::encodeName(dir_->path()) + '/' + name;
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  QVERIFY(fd >= 0);
  ::close(fd);
  QTRY_VERIFY_WITH_TIMEOUT(pane->Heard(name), kArrival);
  QCOMPARE(::unlink(path.constData()), 0);  // QTemporaryDir cannot name it
}

void TestNotifier::burstArrivesAsOneBatch() {
  const auto pane = Watch(dir_->path());
  for (int i = 0; i < 1000; ++i) {
    WriteFile(Path(QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'))), "",
              QIODevice::WriteOnly);
  }
  QTRY_VERIFY_WITH_TIMEOUT(!pane->batches.isEmpty(), kArrival);
  const QList<QByteArray>& names = pane->batches.first().names;
  QCOMPARE(names.size(), 1000);
  QCOMPARE(names.first(), QByteArray("f0000"));  // in the order they came
  QCOMPARE(names.last(), QByteArray("f0999"));
}

// A folder that never falls quiet still reports, again and again.
void TestNotifier::continuousWritesStillArrive() {
  const auto pane = Watch(dir_->path());
  QTimer writer;
  writer.setInterval(50);
  connect(&writer, &QTimer::timeout, this, [this] {
    QFile log(Path("log.txt"));
    if (log.open(QIODevice::Append)) log.write("line\n");
  });
  writer.start();
  QTRY_VERIFY_WITH_TIMEOUT(pane->batches.size() >= 2, 3 * kArrival);
  QVERIFY(writer.isActive());
  for (const TKernelChangeBatch& b : pane->batches) QCOMPARE(b.names, QList<QByteArray>{"log.txt"});
}

void TestNotifier::emptyWatchFolderStopsUpdates() {
  const auto pane = Watch(dir_->path());
  const auto probe = Watch(dir_->path());
  QVERIFY(ChangeNotifier()->NotifyWatchFolder(pane.get(), ""));
  QVERIFY(ChangeNotifier()->WatchFolder(pane.get()).isEmpty());
  WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(probe->Heard("new.txt"), kArrival);
  QVERIFY(pane->batches.isEmpty());

  // The last control leaving the folder drops the kernel's watch.
  QVERIFY(ChangeNotifier()->NotifyWatchFolder(probe.get(), ""));
  QTRY_VERIFY(!ChangeNotifier()->IsWatching(QFile::encodeName(dir_->path())));
}

void TestNotifier::controlsNotRegisteredGetNothing_data() {
  QTest::addColumn<bool>("registerFirst");
  QTest::newRow("never registered") << false;
  QTest::newRow("unregistered") << true;
}

void TestNotifier::controlsNotRegisteredGetNothing() {
  QFETCH(bool, registerFirst);
  const auto probe = Watch(dir_->path());
  FakePane pane;
  const auto notifier = ChangeNotifier();
  if (registerFirst) {
    notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
    QVERIFY(notifier->NotifyWatchFolder(&pane, dir_->path()));
  }
  notifier->UnRegisterKernelChangeNotify(&pane);  // for one never registered: nothing happens
  QVERIFY(!notifier->IsRegistered(&pane));
  QVERIFY(!notifier->NotifyWatchFolder(&pane, dir_->path()));
  QVERIFY(notifier->WatchFolder(&pane).isEmpty());

  WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(probe->Heard("new.txt"), kArrival);
  QVERIFY(pane.batches.isEmpty());
}

void TestNotifier::twoControlsShareOneFolder() {
  const auto first = Watch(dir_->path());
  const auto second = Watch(dir_->path() + "/");  // the same folder, spelt otherwise
  WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(!first->batches.isEmpty() && !second->batches.isEmpty(), kArrival);
  QCOMPARE(first->batches.first().names, QList<QByteArray>{"new.txt"});
  QCOMPARE(second->batches.first().names, QList<QByteArray>{"new.txt"});
}

void TestNotifier::controlDestroyedWhileBatchOnItsWay() {
  auto doomed = Watch(dir_->path());
  QObject* const key = doomed.get();
  const auto probe = Watch(dir_->path());
  WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
  doomed.reset();
  QVERIFY(!ChangeNotifier()->IsRegistered(key));
  QTRY_VERIFY_WITH_TIMEOUT(probe->Heard("new.txt"), kArrival);
}

void TestNotifier::folderGoneIsReported_data() {
  QTest::addColumn<bool>("moveAway");
  QTest::newRow("deleted") << false;
  QTest::newRow("moved away") << true;
}

void TestNotifier::folderGoneIsReported() {
  QFETCH(bool, moveAway);
  QVERIFY(QDir(dir_->path()).mkdir("sub"));
  const QString sub = Path("sub");
  const auto pane = Watch(sub);
  if (moveAway) {
    QVERIFY(QDir(dir_->path()).rename("sub", "elsewhere"));
  } else {
    QVERIFY(QDir(dir_->path()).rmdir("sub"));
  }
  QTRY_VERIFY_WITH_TIMEOUT(!pane->batches.isEmpty() && pane->batches.last().folderGone, kArrival);
  QCOMPARE(pane->batches.last().folder, sub);
  QVERIFY(!ChangeNotifier()->IsWatching(QFile::encodeName(sub)));
}

void TestNotifier::watchErrorIsReported_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("injected");
  QTest::addColumn<bool>("reported");
  // A folder that is not there is no news: its listing says so, and the
  // Desktop's folder may simply not exist. Other failures are reported.
  QTest::newRow("missing folder: quiet") << "missing" << 0 << false;
  QTest::newRow("a file: quiet") << "a.txt" << 0 << false;
  QTest::newRow("watch limit reached") << "limited" << ENOSPC << true;
}

void TestNotifier::watchErrorIsReported() {
  QFETCH(QString, name);
  QFETCH(int, injected);
  QFETCH(bool, reported);
  if (injected) QVERIFY(QDir(dir_->path()).mkdir(name));
  FakePane pane;
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  SetWatchFailureForTesting(injected);
  QVERIFY(notifier->NotifyWatchFolder(&pane, Path(name)));
  if (reported) {
    QTRY_VERIFY_WITH_TIMEOUT(!pane.batches.isEmpty(), kArrival);
    SetWatchFailureForTesting(0);
    const TKernelChangeBatch& batch = pane.batches.first();
    QVERIFY2(batch.error.contains(Path(name)), qPrintable(batch.error));
    QVERIFY(batch.names.isEmpty());
    QVERIFY(!notifier->IsWatching(QFile::encodeName(Path(name))));
  } else {
    // The folder appears and a refresh arms the watch: the first thing the
    // pane hears is the new file, so nothing was said about the failure.
    QFile::remove(Path(name));
    QVERIFY(QDir(dir_->path()).mkdir(name));
    notifier->RearmWatch(&pane);
    QTRY_VERIFY_WITH_TIMEOUT(notifier->IsWatching(QFile::encodeName(Path(name))), kArrival);
    WriteFile(Path(name) + "/new.txt", "x", QIODevice::WriteOnly);
    QTRY_VERIFY_WITH_TIMEOUT(pane.Heard("new.txt"), kArrival);
    for (const TKernelChangeBatch& b : pane.batches)
      QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
  }
  notifier->UnRegisterKernelChangeNotify(&pane);
}

void TestNotifier::deadWatchIsArmedAgain_data() {
  QTest::addColumn<bool>("nameAgain");
  QTest::newRow("the same folder named again (a pane shown again)") << true;
  QTest::newRow("re-armed (a refresh)") << false;
}

// A hidden pane hears that its folder went and ignores it; the folder is made
// again later. Showing or refreshing the pane must watch it again.
void TestNotifier::deadWatchIsArmedAgain() {
  QFETCH(bool, nameAgain);
  QVERIFY(QDir(dir_->path()).mkdir("sub"));
  const QString sub = Path("sub");
  const QByteArray rawSub = QFile::encodeName(sub);
  const auto pane = Watch(sub);
  const auto notifier = ChangeNotifier();
  QVERIFY(QDir(dir_->path()).rmdir("sub"));
  QTRY_VERIFY_WITH_TIMEOUT(!pane->batches.isEmpty() && pane->batches.last().folderGone, kArrival);
  QVERIFY(!notifier->IsWatching(rawSub));
  // Asked while it is missing: no watch, and no message (the listing says so).
  notifier->RearmWatch(pane.get());
  QVERIFY(QDir(dir_->path()).mkdir("sub"));
  QVERIFY(!notifier->IsWatching(rawSub));
  const qsizetype before = pane->batches.size();
  if (nameAgain) {
    QVERIFY(notifier->NotifyWatchFolder(pane.get(), sub));
  } else {
    notifier->RearmWatch(pane.get());
  }
  QTRY_VERIFY(notifier->IsWatching(rawSub));
  WriteFile(Path("sub/new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(pane->Heard("new.txt"), kArrival);
  for (qsizetype i = before; i < pane->batches.size(); ++i) {
    QVERIFY2(pane->batches[i].error.isEmpty(), qPrintable(pane->batches[i].error));
  }
}

// Build and checkout tools delete a folder and make it again at once.
void TestNotifier::folderMadeAgainAtOnceStaysWatched() {
  QVERIFY(QDir(dir_->path()).mkdir("sub"));
  const QString sub = Path("sub");
  const auto pane = Watch(sub);
  QVERIFY(QDir(dir_->path()).rmdir("sub"));
  QVERIFY(QDir(dir_->path()).mkdir("sub"));
  QTRY_VERIFY_WITH_TIMEOUT(!pane->batches.isEmpty(), kArrival);
  // Not gone: watched again, and to be listed anew.
  QVERIFY(!pane->batches.last().folderGone);
  QVERIFY(pane->batches.last().overflow);
  QVERIFY(ChangeNotifier()->IsWatching(QFile::encodeName(sub)));
  WriteFile(Path("sub/new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(pane->Heard("new.txt"), kArrival);
}

// The watch limit is reached (injected: the system's limit stays as it is),
// then raised; a refresh arms the watch and takes the warning back.
void TestNotifier::watchLimitLiftedByRearm() {
  const QByteArray raw = QFile::encodeName(dir_->path());
  FakePane pane;
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  SetWatchFailureForTesting(ENOSPC);
  QVERIFY(notifier->NotifyWatchFolder(&pane, dir_->path()));
  QTRY_VERIFY_WITH_TIMEOUT(!pane.batches.isEmpty(), kArrival);
  const QString warning = pane.batches.first().error;
  QVERIFY2(warning.contains(QStringLiteral("limit")), qPrintable(warning));
  QVERIFY(!notifier->IsWatching(raw));
  SetWatchFailureForTesting(0);
  notifier->RearmWatch(&pane);
  QTRY_VERIFY(notifier->IsWatching(raw));
  QTRY_VERIFY_WITH_TIMEOUT(pane.batches.size() >= 2, kArrival);
  QCOMPARE(pane.batches.last().resolvedError, warning);
  QVERIFY(pane.batches.last().error.isEmpty());
  WriteFile(Path("new.txt"), "", QIODevice::WriteOnly);
  QTRY_VERIFY_WITH_TIMEOUT(pane.Heard("new.txt"), kArrival);
  notifier->UnRegisterKernelChangeNotify(&pane);
}

// Too long for one call to the kernel: watched through a descriptor.
void TestNotifier::pathLongerThanPathMaxIsWatched() {
  const QByteArray level(250, 'd');
  QByteArray path = QFile::encodeName(dir_->path());
  int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QVERIFY(fd >= 0);
  for (int i = 0; i < 20; ++i) {
    QCOMPARE(::mkdirat(fd, level.constData(), 0755), 0);
    const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    QVERIFY(next >= 0);
    fd = next;
    path += '/' + level;
  }
  QVERIFY(path.size() > PATH_MAX);
  FakePane pane;
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&pane, AllKernelNotifiers);
  QVERIFY(notifier->NotifyWatchFolderRaw(&pane, path));
  QTRY_VERIFY(notifier->IsWatching(path));
  const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  QVERIFY(file >= 0);
  ::close(file);
  QTRY_VERIFY_WITH_TIMEOUT(pane.Heard("deep.txt"), kArrival);
  notifier->UnRegisterKernelChangeNotify(&pane);
  // Leave a tree QTemporaryDir can remove: short paths from the top down.
  ::unlinkat(fd, "deep.txt", 0);
  ::close(fd);
  for (int depth = 20; depth > 0; --depth) {
    QByteArray parent = QFile::encodeName(dir_->path());
    const int top = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int at = top;
    for (int i = 1; i < depth; ++i) {
      const int next = ::openat(at, level.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (at != top) ::close(at);
      at = next;
    }
    QCOMPARE(::unlinkat(at, level.constData(), AT_REMOVEDIR), 0);
    if (at != top) ::close(at);
    ::close(top);
  }
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestNotifier)
#include "tst_notifier.moc"
