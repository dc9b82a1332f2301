// Applications by type and launching them through GIO, with a fake
// application installed in a temporary $XDG_DATA_HOME: a script that
// records the arguments it was started with, so that the test sees the file
// names arrive as exact arguments (blanks, quotes, bytes that are not
// UTF-8), and a launch on a worker that answers on the receiver's thread.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <thread>

#include "platform/shell/core/Applications.h"
#include "platform/shell/jobs/Jobs.h"

using namespace std::chrono_literals;

namespace {

// Installs a fake application in a temporary folder, points the XDG variables there, then queries
// and launches it through the functions under test. SetUpApplications runs once from initTestCase,
// before the first question reaches GLib, and the slots share its folder through xdg_. A launch
// goes by way of the desktop entry to a script, which writes its arguments to a file that Recorded
// reads back. The launch's own answer arrives separately, through a callback, so the test waits
// for the two in turn.
const QString kRecorder = QStringLiteral("hexapane-test-recorder.desktop");
const QString kType = QStringLiteral("text/x-hexapane-test");

bool WriteText(const QString& path, const QByteArray& text, bool executable = false) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
    return false;
  // The desktop entry's Exec names the script itself, not a shell, so the script needs the execute
  // bit. It is added to the mode the file already has.
  if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
  return true;
}

QByteArray Raw(const QString& path) {
  return QFile::encodeName(path);
}

// Before anything asks GLib: it reads the XDG folders once.
void SetUpApplications(const QTemporaryDir& xdg) {
  const QString data = xdg.filePath(QStringLiteral("data"));
  const QString config = xdg.filePath(QStringLiteral("config"));
  // Each argument, NUL-terminated, into a file renamed into place when whole.
  const QString out = xdg.filePath(QStringLiteral("args"));
  // "$@" in quotes keeps each argument whole, and a NUL can end it because no argument can contain
  // one. Started with "a" and "b c", the script leaves a, NUL, b c, NUL.
  WriteText(xdg.filePath(QStringLiteral("recorder")),
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + Raw(out) +
                ".part' && mv '" + Raw(out) + ".part' '" + Raw(out) + "'\n",
            true);
  // %F hands over all files in a single start, so two names give one record with two arguments
  // rather than two runs that replace each other's record.
  WriteText(data + QStringLiteral("/applications/") + kRecorder,
            "[Desktop Entry]\nType=Application\nName=Hexapane Test Recorder\nExec=" +
                Raw(xdg.filePath(QStringLiteral("recorder"))) +
                " %F\nMimeType=" + kType.toLatin1() + ";\n");
  WriteText(config + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\n" + kType.toLatin1() + "=" + kRecorder.toLatin1() + "\n");
  qputenv("XDG_DATA_HOME", Raw(data));
  qputenv("XDG_CONFIG_HOME", Raw(config));
}

// What the recorder was last started with.
std::optional<QList<QByteArray>> Recorded(const QTemporaryDir& xdg) {
  // No file means the script has not finished yet, which callers can poll for; an empty list would
  // mean it ran without arguments.
  QFile f(xdg.filePath(QStringLiteral("args")));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // "a", NUL, "b", NUL splits into a, b and an empty tail, and only that tail is dropped.
  QList<QByteArray> args = f.readAll().split('\0');
  args.removeLast();  // after the last NUL
  return args;
}

}  // namespace

class TestApplications : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { SetUpApplications(xdg_); }
  void launchPassesNamesAsExactArguments_data();
  void launchPassesNamesAsExactArguments();
  void missingApplicationIsSaid();
  void nothingReachesAReceiverThatIsGone();
  void typesAreAnsweredOnWorkersAlike();

 private:
  // Kept for the whole run rather than per slot: the environment variables, the desktop entry and
  // the script all point into this folder, which is deleted with the object.
  QTemporaryDir xdg_;
};

void TestApplications::launchPassesNamesAsExactArguments_data() {
  QTest::addColumn<QList<QByteArray>>("names");
  QTest::newRow("plain") << QList<QByteArray>{"a.txt"};
  QTest::newRow("blanks") << QList<QByteArray>{"with  two spaces .txt"};
  QTest::newRow("not utf-8") << QList<QByteArray>{"caf\xe9.txt"};
  QTest::newRow("what a shell would take")
      << QList<QByteArray>{"a'b\"c$(d) `e`;f|g&h*.txt", "-n", "%f #1?"};
  QTest::newRow("two files") << QList<QByteArray>{"one.txt", "two.txt"};
}

void TestApplications::launchPassesNamesAsExactArguments() {
  QFETCH(QList<QByteArray>, names);
  QTemporaryDir files;
  QList<QByteArray> paths;
  for (const QByteArray& name : names) {
    // The expected arguments are put together as bytes, without a detour through QString, so a
    // byte such as 0xE9 is compared as it is.
    paths << Raw(files.path()) + '/' + name;
    QFile f(QFile::decodeName(paths.last()));
    QVERIFY(f.open(QIODevice::WriteOnly));
  }
  // Without this, Recorded would return the previous row's arguments at once and the wait below
  // would prove nothing.
  QFile::remove(xdg_.filePath(QStringLiteral("args")));
  QObject receiver;
  std::optional<QString> error;
  QThread* answeredOn = nullptr;
  LaunchApplicationAsync(kRecorder, paths, &receiver, [&](QString e) {
    error = e;
    answeredOn = QThread::currentThread();
  });
  QVERIFY(!error);  // not at once: on a worker
  QTRY_VERIFY(error.has_value());
  QCOMPARE(*error, QString());
  QCOMPARE(answeredOn, receiver.thread());
  // The answer only tells that the launch was made; the script is a process of its own and may
  // write its record later.
  QTRY_VERIFY_WITH_TIMEOUT(Recorded(xdg_).has_value(), 10000);
  QCOMPARE(*Recorded(xdg_), paths);
}

void TestApplications::missingApplicationIsSaid() {
  QObject receiver;
  std::optional<QString> error;
  LaunchApplicationAsync(QStringLiteral("hexapane-no-such-application.desktop"), {"/tmp/x"},
                         &receiver, [&](QString e) { error = e; });
  QTRY_VERIFY(error.has_value());
  QVERIFY2(error->contains(QStringLiteral("hexapane-no-such-application.desktop")) &&
               error->contains(QStringLiteral("not installed")),
           qPrintable(*error));
  // The blocking call has to give the very text the worker delivered.
  QCOMPARE(LaunchApplication(QStringLiteral("hexapane-no-such-application.desktop"), {"/tmp/x"}),
           *error);
}

void TestApplications::nothingReachesAReceiverThatIsGone() {
  bool called = false;
  {
    QObject receiver;
    LaunchApplicationAsync(QStringLiteral("hexapane-no-such-application.desktop"), {"/tmp/x"},
                           &receiver, [&](QString) { called = true; });
  }
  // The receiver is gone by now. The job must be over before the queue is emptied, or called could
  // be false merely because no answer had been produced yet.
  QVERIFY(WaitForJobs(10s));
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QVERIFY(!called);
}

void TestApplications::typesAreAnsweredOnWorkersAlike() {
  const TApplicationInfo def = DefaultApplicationForType(kType);
  QCOMPARE(def.id, kRecorder);
  QCOMPARE(def.name, QStringLiteral("Hexapane Test Recorder"));
  const QList<TApplicationInfo> all = ApplicationsForType(kType);
  QVERIFY(!all.isEmpty());
  QCOMPARE(all.first().id, kRecorder);
  // Several workers at once, while this thread asks too.
  constexpr int kWorkers = 4;
  std::vector<std::thread> workers;
  std::vector<QString> defaults(kWorkers);
  std::vector<QStringList> lists(kWorkers);
  for (int i = 0; i < kWorkers; ++i) {
    // i is copied because the loop goes on changing it. Each worker writes only its own element of
    // vectors sized beforehand, so they need no lock.
    workers.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        defaults[size_t(i)] = DefaultApplicationForType(kType).id;
        // Cleared each round, so that the list holds the last answer and not twenty of them in a
        // row.
        lists[size_t(i)].clear();
        for (const TApplicationInfo& a : ApplicationsForType(kType)) lists[size_t(i)] << a.id;
      }
    });
  }
  for (int round = 0; round < 20; ++round) QCOMPARE(DefaultApplicationForType(kType).id, kRecorder);
  // The workers' results may be read only after the join.
  for (std::thread& w : workers) w.join();
  QStringList ids;
  for (const TApplicationInfo& a : all) ids << a.id;
  for (int i = 0; i < kWorkers; ++i) {
    QCOMPARE(defaults[size_t(i)], kRecorder);
    QCOMPARE(lists[size_t(i)], ids);
  }
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestApplications)
#include "tst_applications.moc"
