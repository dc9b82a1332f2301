// The INI file: reading, keeping what it does not touch, committing in one
// step, and failing with the path.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <thread>

#include "platform/vcl/IniFiles.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
}  // namespace
// The sanitizers' allocator interface (sanitizer/allocator_interface.h,
// which gcc does not install).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
namespace {

// The sanitizers keep shadow memory beside what the program uses, shared and
// reused as they see fit: there the heap itself is counted.
std::atomic<qint64> heapNow{0}, heapPeak{0};
void CountMalloc(const volatile void*, size_t size) {
  const qint64 now = heapNow += qint64(size);
  qint64 peak = heapPeak;
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}
void CountFree(const volatile void* p) {
  heapNow -= qint64(__sanitizer_get_allocated_size(p));
}
// The memory in use now; the peak starts again from here.
qint64 MarkMemory() {
  [[maybe_unused]] static const bool hooked =
      __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
  heapPeak = heapNow.load();
  return heapNow;
}
qint64 PeakMemory() {
  return heapPeak;
}
// The heap also holds the text as read twice for a moment: reading to the
// end grows the buffer once more, which their allocators do by a copy.
constexpr int kCopies = 3;
#else
// A line of /proc/self/status, in bytes.
qint64 Status(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qstrlen(key)).trimmed().split(' ')[0].toLongLong() * 1024;
  return 0;
}
// The resident memory now; its peak starts again from here.
qint64 MarkMemory() {
  const qint64 now = Status("VmRSS:");
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  return now;
}
qint64 PeakMemory() {
  return Status("VmHWM:");
}
// The text as read and as written (glibc grows the read buffer in place).
constexpr int kCopies = 2;
#endif

// What the calling thread read and wrote (the kernel's count of its read and
// write calls and their bytes), and how far memory rose above where it
// stood: measured, not timed.
struct Cost {
  qint64 readBytes = 0, writtenBytes = 0, reads = 0, writes = 0, peakGrowth = 0;

  // The counts so far, and the memory from which the peak is measured.
  static Cost Start() {
    Cost c = Counts();
    c.peakGrowth = MarkMemory();
    return c;
  }
  // What was done since Start().
  Cost Since() const {
    Cost c = Counts();
    c.readBytes -= readBytes;
    c.writtenBytes -= writtenBytes;
    c.reads -= reads;
    c.writes -= writes;
    c.peakGrowth = PeakMemory() - peakGrowth;
    return c;
  }
  QString Text() const {
    return QStringLiteral("read %1 bytes in %2 calls, wrote %3 bytes in %4, memory +%5 KB")
        .arg(readBytes)
        .arg(reads)
        .arg(writtenBytes)
        .arg(writes)
        .arg(peakGrowth / 1024);
  }

 private:
  static Cost Counts() {
    Cost c;
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return c;
    for (const QByteArray& line : io.readAll().split('\n')) {
      const QList<QByteArray> kv = line.split(':');
      if (kv.size() != 2) continue;
      const qint64 v = kv[1].trimmed().toLongLong();
      if (kv[0] == "rchar") c.readBytes = v;
      if (kv[0] == "wchar") c.writtenBytes = v;
      if (kv[0] == "syscr") c.reads = v;
      if (kv[0] == "syscw") c.writes = v;
    }
    return c;
  }
};

// Gives up, for the calling thread only, what lets root read and write any
// file; an empty text when done.
QString DropFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return QStringLiteral("capget failed");
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const __u32 bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  // Linux keeps capabilities for each thread: the others keep theirs.
  if (::syscall(SYS_capset, &header, data) != 0) return QStringLiteral("capset failed");
  return {};
}

}  // namespace

class TestIniFile : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { TIniFile::FailWriteForTesting = nullptr; }
  void missingFileReadsEmptyAndIsNotCreated();
  void fifoReadsEmptyAtOnce();
  void reading_data();
  void reading();
  void writingKeepsTheRest_data();
  void writingKeepsTheRest();
  void commitWritesUtf8();
  void longValuesComeBackWhole();
  void failedCommitLeavesThePreviousFile();
  void readOnlyFileIsNotReplaced();
  void linkKeepsPointingAtTheFile();
  void largeFile();
  void staleTemporariesGo_data();
  void staleTemporariesGo();

 private:
  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // Opening for writing empties an existing file, which the rows that reuse keep.ini depend on.
  // The file is closed on return, so the bytes are there before TIniFile reads them.
  void Write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A missing file and an empty one both give an empty array, so tests that care about the
  // difference ask QFile::exists.
  QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// A FIFO under the settings file's name: read at once as no settings (it
// held the window for good at start before).
void TestIniFile::fifoReadsEmptyAtOnce() {
  const QString path = Path("fifo.ini");
  QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  TIniFile ini(path);
  QCOMPARE(ini.ReadString("Main", "Left", "7"), "7");
  QVERIFY(!ini.SectionExists("Main"));
}

void TestIniFile::missingFileReadsEmptyAndIsNotCreated() {
  const QString path = Path("missing.ini");
  {
    TIniFile ini(path);
    QCOMPARE(ini.ReadString("Main", "Left", "7"), "7");
    QVERIFY(!ini.SectionExists("Main"));
    ini.UpdateFile();  // nothing written: nothing to commit
  }
  QVERIFY(!QFile::exists(path));
  {
    // The scope ends before the check so that the destructor has run as well: dropping the object
    // must not save, only UpdateFile does.
    TIniFile ini(path);
    ini.WriteString("Main", "Left", "8");
  }  // not committed
  QVERIFY(!QFile::exists(path));
}

void TestIniFile::reading_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QString>("section");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  const QByteArray t =
      "; comment\n[Main]\nLeft=10\nEmpty=\n  Spaced  =  a b  \n"
      "[main]\nLeft=99\n[LV11]\nWidth=5\r\nLeft=11\nLeft=12\n";
  QTest::newRow("a key") << t << "Main"
                         << "Left"
                         << "10";
  QTest::newRow("names ignore case") << t << "MAIN"
                                     << "left"
                                     << "10";
  QTest::newRow("empty value is empty, not the default") << t << "Main"
                                                         << "Empty"
                                                         << "";
  QTest::newRow("blanks around name and value") << t << "Main"
                                                << "Spaced"
                                                << "a b";
  QTest::newRow("CR LF line") << t << "LV11"
                              << "Width"
                              << "5";
  QTest::newRow("first key of a name wins") << t << "LV11"
                                            << "Left"
                                            << "11";
  QTest::newRow("missing key gives the default") << t << "LV11"
                                                 << "Top"
                                                 << "def";
  QTest::newRow("missing section gives the default") << t << "LV99"
                                                     << "Left"
                                                     << "def";
  QTest::newRow("comment is no key") << QByteArray("[S]\n;K=1\n") << "S"
                                     << ";K"
                                     << "def";
  QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[S]\nK=1\n") << "S"
                                   << "K"
                                   << "1";
  // Read and written back, a file keeps its meaning: no mark is left to
  // be taken for part of the first line on the next read (found by fuzzing).
  QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[S]\nK=1\n") << "S"
                                        << "K"
                                        << "1";
  QTest::newRow("UTF-8 value") << QByteArray("[S]\nK=caf\xC3\xA9\n") << "S"
                               << "K" << QString::fromUtf8("café");
  QTest::newRow("no break at the end") << QByteArray("[S]\nK=1") << "S"
                                       << "K"
                                       << "1";
  QTest::newRow("binary junk") << QByteArray("\0\xff[\0]\n=\n[S\n", 12) << "S"
                               << "K"
                               << "def";
}

void TestIniFile::reading() {
  QFETCH(QByteArray, text);
  QFETCH(QString, section);
  QFETCH(QString, key);
  QFETCH(QString, value);
  // This file is never created: SetText supplies the content, so only the parser is tested.
  TIniFile ini(Path("unused.ini"));
  ini.SetText(text);
  QCOMPARE(ini.ReadString(section, key, "def"), value);
}

void TestIniFile::writingKeepsTheRest_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("after");
  QTest::newRow("replace a value, keep comments and order")
      << QByteArray("; mine\n[Main]\nLeft=1\n; note\nTop=2\n\n[Other]\nx=y\n")
      << QByteArray("; mine\n[Main]\nLeft=5\n; note\nTop=2\nNew=n\n\n[Other]\nx=y\n");
  QTest::newRow("a new section goes to the end")
      << QByteArray("[Other]\nx=y\n") << QByteArray("[Other]\nx=y\n\n[Main]\nLeft=5\nNew=n\n");
  QTest::newRow("an empty file") << QByteArray() << QByteArray("[Main]\nLeft=5\nNew=n\n");
  QTest::newRow("only the first of two sections of a name")
      << QByteArray("[Main]\nTop=1\n[Main]\nLeft=1\n")
      << QByteArray("[Main]\nTop=1\nLeft=5\nNew=n\n[Main]\nLeft=1\n");
  QTest::newRow("marks before the first section")
      << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[Main\nTop=1\n[Main]\n")
      << QByteArray("[Main\nTop=1\nLeft=5\nNew=n\n[Main]\n");
  QTest::newRow("a header on the last line")
      << QByteArray("[Main]") << QByteArray("[Main]\nLeft=5\nNew=n\n");
  QTest::newRow("the key's spelling and CR LF kept")
      << QByteArray("[main]\r\nLEFT = 1\r\n") << QByteArray("[main]\r\nLEFT = 5\r\nNew=n\n");
}

void TestIniFile::writingKeepsTheRest() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, after);
  const QString path = Path("keep.ini");
  Write(path, before);
  TIniFile ini(path);
  ini.WriteString("Main", "Left", "4");
  ini.WriteString("Main", "New", "n");
  // Must replace the pending 4 rather than add a second line, since the first of two equal keys
  // would win on reading.
  ini.WriteString("main", "left", "5");  // the same key again
  // Reads see changes before they are committed. The fresh object further down then shows that the
  // file has them too.
  QCOMPARE(ini.ReadString("Main", "Left", ""), "5");
  ini.UpdateFile();
  QCOMPARE(ReadAll(path), after);
  QCOMPARE(TIniFile(path).ReadString("Main", "New", ""), "n");
}

void TestIniFile::commitWritesUtf8() {
  const QString path = Path("utf8.ini");
  TIniFile ini(path);
  ini.WriteString("S", "K", QString::fromUtf8("Größe \u65e5"));
  // A line break inside a value would start a new line in the file, and "b" would be read as a
  // line of its own. Each break becomes a blank, giving "a b c".
  ini.WriteString("S", "Lines", "a\nb\rc");
  ini.UpdateFile();
  // The literal is split because an "e" directly after \x9F would be taken as another hex digit.
  QCOMPARE(ReadAll(path), QByteArray("[S]\nK=Gr\xC3\xB6\xC3\x9F"
                                     "e \xE6\x97\xA5\nLines=a b c\n"));
  QCOMPARE(TIniFile(path).ReadString("S", "K", ""), QString::fromUtf8("Größe \u65e5"));
  // A value that starts with a byte order mark keeps it (found by fuzzing).
  TIniFile bom(path);
  // Inside the file this character is data. Only a mark at the very start of the file is to be
  // dropped.
  bom.WriteString("S", "Bom", QString(QChar(0xFEFF)) + "x");
  bom.UpdateFile();
  QCOMPARE(TIniFile(path).ReadString("S", "Bom", ""), QString(QChar(0xFEFF)) + "x");
}

void TestIniFile::longValuesComeBackWhole() {
  const QString path = Path("long.ini");
  // Long enough to show that no fixed buffer cuts the value on the way out or back.
  const QString value(100000, u'A');
  TIniFile ini(path);
  ini.WriteString("LV11", "ViewState", value);
  ini.UpdateFile();
  QCOMPARE(TIniFile(path).ReadString("LV11", "ViewState", ""), value);
}

void TestIniFile::failedCommitLeavesThePreviousFile() {
  const QString path = Path("whole.ini");
  Write(path, "[Main]\nLeft=1\n");
  // Stands in for a write that fails, such as on a full disk.
  TIniFile::FailWriteForTesting = [] { return true; };
  TIniFile ini(path);
  ini.WriteString("Main", "Left", "2");
  // Caught by hand because the message is checked as well: it has to name the path.
  try {
    ini.UpdateFile();
    QFAIL("no error");
  } catch (const EIniFileException& e) {
    QCOMPARE(e.Message(), "Unable to write to " + path);
  }
  QCOMPARE(ReadAll(path), QByteArray("[Main]\nLeft=1\n"));
  // A folder in the file's place: the rename fails, nothing is left behind.
  TIniFile::FailWriteForTesting = nullptr;
  const QString folder = Path("folder.ini");
  QVERIFY(QDir().mkpath(folder));
  TIniFile onFolder(folder);
  onFolder.WriteString("Main", "Left", "2");
  QVERIFY_THROWS_EXCEPTION(EIniFileException, onFolder.UpdateFile());
  // A folder that does not exist.
  TIniFile nowhere(Path("no/such/folder.ini"));
  nowhere.WriteString("Main", "Left", "2");
  QVERIFY_THROWS_EXCEPTION(EIniFileException, nowhere.UpdateFile());
  // Failed commits must clean up after themselves: neither a name with .XXX nor any hidden file
  // may remain. Hidden files have to be asked for, as Qt leaves them out of a listing by default.
  QCOMPARE(QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files).filter(".XXX").size(), 0);
  for (const QString& name : QDir(dir_.path()).entryList(QDir::Hidden | QDir::Files))
    QVERIFY2(!name.startsWith('.'), qPrintable(name));
}

void TestIniFile::readOnlyFileIsNotReplaced() {
  const QString path = Path("readonly.ini");
  Write(path, "[Main]\nLeft=1\n");
  QFile::setPermissions(path, QFile::ReadOwner);
  // Root may write any file: the commit runs on a thread of its own that
  // has given up that power, as an ordinary user's would.
  bool threw = false;
  QString dropped;
  std::thread([&] {
    dropped = DropFileOverrides();
    if (!dropped.isEmpty()) return;
    TIniFile ini(path);
    ini.WriteString("Main", "Left", "2");
    try {
      ini.UpdateFile();
    } catch (const EIniFileException&) {
      threw = true;
    }
  }).join();
  QVERIFY2(dropped.isEmpty(), qPrintable(dropped));
  QVERIFY(threw);
  QCOMPARE(ReadAll(path), QByteArray("[Main]\nLeft=1\n"));
}

void TestIniFile::linkKeepsPointingAtTheFile() {
  const QString target = Path("real.ini"), link = Path("link.ini");
  Write(target, "[Main]\nLeft=1\n");
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  QVERIFY(QFile::link(target, link));
  // Opened through the link. A rename onto the link's own name would leave a plain file there and
  // the target unchanged, so the commit has to go to the target.
  TIniFile ini(link);
  ini.WriteString("Main", "Left", "2");
  ini.UpdateFile();
  QVERIFY(QFileInfo(link).isSymLink());
  QCOMPARE(ReadAll(target), QByteArray("[Main]\nLeft=2\n"));
  // The mask drops the owner flags and keeps those for the current user, the group and others.
  // Expected are read and write for the user and nothing else, so the rewritten file must not
  // become readable to more people.
  QCOMPARE(QFile::permissions(target) & 0x0FFF,
           QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                              QFile::WriteUser) &
               0x0FFF);
}

void TestIniFile::largeFile() {
  // Short lines and junk, read and rewritten in time and memory in
  // proportion to the size: the file is read once and written once, twice
  // the size takes no more than twice the calls, and memory stays within a
  // few copies of its text (kCopies).
  struct Run {
    qint64 size = 0;
    Cost cost;
    bool ok = false;
  };
  const auto run = [this](int megabytes) {
    Run r;
    const QString path = Path(QStringLiteral("large-%1.ini").arg(megabytes));
    {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly)) return r;
      QByteArray chunk;
      for (int i = 0; i < 1024 * 16; ++i) chunk += (i % 3 == 0) ? "[x]\n" : "a=b\n";
      for (int i = 0; i < megabytes * 1024 * 1024 / chunk.size(); ++i) f.write(chunk);
      f.write("[Main]\nLeft=3\n");
      r.size = f.size();
    }
    const Cost start = Cost::Start();
    {
      TIniFile ini(path);
      r.ok = ini.ReadString("Main", "Left", "") == "3" && ini.ReadString("x", "a", "") == "b";
      ini.WriteString("Main", "Left", "4");
      ini.WriteString("LV11", "Width", "5");
      ini.UpdateFile();
      r.cost = start.Since();
    }
    TIniFile again(path);
    r.ok = r.ok && again.ReadString("Main", "Left", "") == "4" &&
           again.ReadString("LV11", "Width", "") == "5";
    return r;
  };
  const Run small = run(4), large = run(8);
  QVERIFY(small.ok && large.ok);
  const QString costs =
      QStringLiteral("4 MB: %1; 8 MB: %2").arg(small.cost.Text(), large.cost.Text());
  for (const Run& r : {small, large}) {
    QVERIFY2(r.cost.readBytes >= r.size && r.cost.readBytes <= r.size + 65536, qPrintable(costs));
    QVERIFY2(r.cost.writtenBytes >= r.size && r.cost.writtenBytes <= r.size + 65536,
             qPrintable(costs));
    QVERIFY2(r.cost.peakGrowth <= kCopies * r.size + r.size / 8 + 256 * 1024, qPrintable(costs));
  }
  QVERIFY2(large.cost.reads <= 2 * small.cost.reads, qPrintable(costs));
  QVERIFY2(large.cost.writes <= 2 * small.cost.writes, qPrintable(costs));
}

void TestIniFile::staleTemporariesGo_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<qint64>("ageSeconds");
  QTest::addColumn<bool>("removed");
  // A pid far beyond pid_max belongs to no process.
  QTest::newRow("of a process that is gone")
      << ".hexapane.ini.999999999.a1B2c3" << qint64(0) << true;
  QTest::newRow("of this process, a save under way")
      << QStringLiteral(".hexapane.ini.%1.a1B2c3").arg(::getpid()) << qint64(0) << false;
  QTest::newRow("of a running process")
      << QStringLiteral(".hexapane.ini.%1.a1B2c3").arg(::getppid()) << qint64(0) << false;
  QTest::newRow("without an owner, old") << ".hexapane.ini.a1B2c3" << qint64(3600) << true;
  QTest::newRow("without an owner, recent") << ".hexapane.ini.a1B2c3" << qint64(5) << false;
  QTest::newRow("another file's") << ".other.ini.999999999.a1B2c3" << qint64(0) << false;
  QTest::newRow("not one of ours") << ".hexapane.ini.old" << qint64(3600) << false;
}

void TestIniFile::staleTemporariesGo() {
  QFETCH(QString, name);
  QFETCH(qint64, ageSeconds);
  QFETCH(bool, removed);
  QTemporaryDir dir;
  const QString ini = dir.filePath("hexapane.ini");
  Write(ini, "[Main]\n");
  const QString tmp = dir.filePath(name);
  Write(tmp, QByteArray(4096, 'x'));
  QFile f(tmp);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                        QFileDevice::FileModificationTime));
  f.close();
  QCOMPARE(TIniFile::RemoveStaleTemporaries(ini, 600), removed ? 1 : 0);
  QCOMPARE(QFile::exists(tmp), !removed);
  QVERIFY(QFile::exists(ini));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
