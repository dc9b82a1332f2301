// A terminal in a folder: which program is tried, that it starts in the
// folder with the folder's name on no command line, and what the pane says
// when there is none. The terminal is a script of the test's that writes
// where it runs and what it was given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestTree.h"
#include "platform/shell/core/Terminal.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"

namespace {

QByteArray ReadAll(const QByteArray& path) {
  QFile f(QFile::decodeName(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A terminal that writes its working directory, then each argument on a
// line, to `out` (in one step, so that a reader never sees half of it).
void WriteFakeTerminal(const QByteArray& script, const QByteArray& out) {
  QFile f(QFile::decodeName(script));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + out +
          ".part' && /bin/mv '" + out + ".part' '" + out + "'\n");
  f.close();
  QCOMPARE(::chmod(script.constData(), 0755), 0);
}

// Sets an environment variable for the life of the object.
class EnvSet {
 public:
  EnvSet(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~EnvSet() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

}  // namespace

class TestTerminal : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void candidatesInOrder_data();
  void candidatesInOrder();
  void opensInTheFolder_data();
  void opensInTheFolder();
  void missingProgramIsPassedOver();
  void saysWhenThereIsNone();
  void saysWhenTheFolderIsGone();

 private:
  std::unique_ptr<QTemporaryDir> bin_;
  QByteArray out_;
};

void TestTerminal::init() {
  bin_ = std::make_unique<QTemporaryDir>();
  out_ = QFile::encodeName(bin_->filePath(QStringLiteral("out.txt")));
}

void TestTerminal::candidatesInOrder_data() {
  QTest::addColumn<QString>("variable");
  QTest::addColumn<QString>("desktop");
  QTest::addColumn<QList<QStringList>>("expected");
  const QStringList debian{QStringLiteral("x-terminal-emulator")};
  QTest::newRow("none set") << ""
                            << "" << QList<QStringList>{debian};
  QTest::newRow("all three") << "kitty"
                             << "gnome-terminal"
                             << QList<QStringList>{{"kitty"}, debian, {"gnome-terminal"}};
  QTest::newRow("arguments, quoted")
      << "\"/opt/My Term/term\" --hold"
      << "" << QList<QStringList>{{"/opt/My Term/term", "--hold"}, debian};
  QTest::newRow("the desktop names Debian's")
      << ""
      << "x-terminal-emulator" << QList<QStringList>{debian};
}

void TestTerminal::candidatesInOrder() {
  QFETCH(QString, variable);
  QFETCH(QString, desktop);
  QFETCH(QList<QStringList>, expected);
  QCOMPARE(TerminalCandidates(variable, desktop), expected);
}

void TestTerminal::opensInTheFolder_data() {
  QTest::addColumn<QByteArray>("folder");
  QTest::newRow("plain") << QByteArray("plain");
  QTest::newRow("spaces") << QByteArray("my folder");
  QTest::newRow("what a shell would run") << QByteArray("$(touch pwned); `touch pwned` 'x\" & y");
  QTest::newRow("not UTF-8") << QByteArray("caf\xe9");
}

void TestTerminal::opensInTheFolder() {
  QFETCH(QByteArray, folder);
  TestTree tree;
  tree.Dir(folder);
  const QByteArray script = QFile::encodeName(bin_->filePath(QStringLiteral("fake-term")));
  WriteFakeTerminal(script, out_);
  EnvSet terminal("TERMINAL", script + " --from-test");
  PaneController pane;
  PaneCommands commands(&pane);
  QSignalSpy said(&commands, &PaneCommands::message);
  commands.OpenTerminal(tree.PathOf(folder));
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QFile::decodeName(out_)), 10000);
  char real[PATH_MAX];
  QVERIFY(::realpath(tree.PathOf(folder).constData(), real));
  // Where it runs, then its arguments: only those $TERMINAL gave.
  QCOMPARE(ReadAll(out_), QByteArray(real) + "\n--from-test\n");
  QVERIFY(!tree.Exists("pwned") && !tree.Exists(folder + "/pwned"));
  QCoreApplication::processEvents();
  QCOMPARE(said.size(), 0);
}

void TestTerminal::missingProgramIsPassedOver() {
  TestTree tree;
  // Debian's name for the user's terminal, in a $PATH of the test's own.
  WriteFakeTerminal(QFile::encodeName(bin_->filePath(QStringLiteral("x-terminal-emulator"))), out_);
  EnvSet path("PATH", QFile::encodeName(bin_->path()));
  EnvSet terminal("TERMINAL", "no-such-terminal-here");
  PaneController pane;
  PaneCommands commands(&pane);
  commands.OpenTerminal(tree.Path());
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QFile::decodeName(out_)), 10000);
  char real[PATH_MAX];
  QVERIFY(::realpath(tree.Path().constData(), real));
  QCOMPARE(ReadAll(out_), QByteArray(real) + "\n");
}

void TestTerminal::saysWhenThereIsNone() {
  TestTree tree;
  EnvSet path("PATH", QFile::encodeName(bin_->path()));  // holds no terminal
  EnvSet terminal("TERMINAL", "");
  PaneController pane;
  PaneCommands commands(&pane);
  QSignalSpy said(&commands, &PaneCommands::message);
  commands.OpenTerminal(tree.Path());
  QVERIFY(said.wait(10000));
  QVERIFY2(said.last().at(0).toString().contains(QStringLiteral("No terminal program")),
           qPrintable(said.last().at(0).toString()));
  QVERIFY(said.last().at(1).toBool());
}

void TestTerminal::saysWhenTheFolderIsGone() {
  TestTree tree;
  const QByteArray script = QFile::encodeName(bin_->filePath(QStringLiteral("fake-term")));
  WriteFakeTerminal(script, out_);
  EnvSet terminal("TERMINAL", script);
  PaneController pane;
  PaneCommands commands(&pane);
  QSignalSpy said(&commands, &PaneCommands::message);
  commands.OpenTerminal(tree.PathOf("gone"));
  QVERIFY(said.wait(10000));
  QVERIFY2(said.last().at(0).toString().contains(QStringLiteral("“gone”")),
           qPrintable(said.last().at(0).toString()));
  QVERIFY(!QFile::exists(QFile::decodeName(out_)));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
