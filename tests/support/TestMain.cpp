// The main of every test program: runs the classes its files registered
// (TestMain.h), each in a process put back as it was before the previous one.
#include "TestMain.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TestProcess.h"

// Gathers the registered test classes, set-up functions and helper hooks, then runs the chosen
// classes one after another in a single process. Static initialisers fill the three lists before
// main starts. main asks the helpers first, since one of them may end the process, then runs the
// set-ups, creates the application object and hands over to Run. Run splits the command line into
// options and selectors, turns the selectors into a list of classes, and after each class restores
// the process and adds up the failures. When several classes are to be listed, it starts this same
// program once for each.
extern char** environ;

namespace testsupport {

namespace {

// The meta-object gives the class name and its slots without an instance, so selectors can be
// matched before any test object is made. The factory is called only when the class's turn comes.
struct Registered {
  const QMetaObject* meta;
  QByteArray file;  // the source file's name without its folder and extension
  TestFactory make;
};

// The list is local to the function because registrations run in the static initialisers of other
// source files, possibly before a global of this file would be constructed. Run keeps pointers to
// the elements, so nothing may register once it has started.
std::vector<Registered>& Tests() {
  static std::vector<Registered> tests;
  return tests;
}
std::vector<void (*)()>& SetUps() {
  static std::vector<void (*)()> setUps;
  return setUps;
}
std::vector<std::optional<int> (*)()>& Helpers() {
  static std::vector<std::optional<int> (*)()> helpers;
  return helpers;
}

// QtTest's options that take a value (Qt 6.4); Qt's own (-platform ...) are
// gone from argv once the application exists.
bool TakesValue(const char* option) {
  // An option with a value that is missing here would have that value taken for a selector, and
  // the run would end with "no test class or function matches".
  for (const char* o :
       {"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay", "-minimumvalue",
        "-minimumtotal", "-iterations", "-median", "-seed", "-perfcounter", "-repeat"})
    if (std::strcmp(option, o) == 0) return true;
  return false;
}

// A slot QtTest runs as a test function.
bool IsTestFunction(const QMetaMethod& m) {
  if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private ||
      m.parameterCount() != 0)
    return false;
  const QByteArray name = m.name();
  // QtTest calls these itself, for data or around the tests, so they cannot be selected by name.
  return !name.endsWith("_data") && name != "initTestCase" && name != "cleanupTestCase" &&
         name != "init" && name != "cleanup";
}

bool HasTestFunction(const QMetaObject* meta, const QByteArray& name) {
  // The count includes slots inherited from QObject, such as deleteLater; being public, that one
  // fails the test for private access.
  for (int i = 0; i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    if (IsTestFunction(m) && m.name() == name) return true;
  }
  return false;
}

// The environment, the working folder, the locale, the application's names
// and attributes: what a class may change for the whole process.
class ProcessState {
 public:
  ProcessState() {
    for (char** e = environ; *e; ++e) {
      // Splits at the first equals sign, since a value may contain more: A=b=c is the name A with
      // the value b=c.
      const char* eq = std::strchr(*e, '=');
      if (eq) env_[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    cwd_ = QDir::currentPath();
    locale_ = QLocale();
    name_ = QCoreApplication::applicationName();
    organization_ = QCoreApplication::organizationName();
    domain_ = QCoreApplication::organizationDomain();
    version_ = QCoreApplication::applicationVersion();
    for (int a = 0; a < Qt::AA_AttributeCount; ++a)
      attributes_.push_back(QCoreApplication::testAttribute(Qt::ApplicationAttribute(a)));
  }

  void Restore() const {
    // The names are collected first because unsetenv changes the very array this loop walks.
    std::vector<std::string> added;
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq && !env_.count(std::string(*e, size_t(eq - *e))))
        added.emplace_back(*e, size_t(eq - *e));
    }
    for (const std::string& name : added) ::unsetenv(name.c_str());
    for (const auto& [name, value] : env_) {
      const char* now = ::getenv(name.c_str());
      // Covers variables that were removed as well as changed ones; the comparison is by content,
      // and unchanged ones are not written again.
      if (!now || value != now) ::setenv(name.c_str(), value.c_str(), 1);
    }
    QDir::setCurrent(cwd_);
    QLocale::setDefault(locale_);
    QCoreApplication::setApplicationName(name_);
    QCoreApplication::setOrganizationName(organization_);
    QCoreApplication::setOrganizationDomain(domain_);
    QCoreApplication::setApplicationVersion(version_);
    // Only those that changed: Qt warns about a few set while it runs.
    for (int a = 0; a < Qt::AA_AttributeCount; ++a) {
      const auto attribute = Qt::ApplicationAttribute(a);
      if (QCoreApplication::testAttribute(attribute) != attributes_[size_t(a)])
        QCoreApplication::setAttribute(attribute, attributes_[size_t(a)]);
    }
  }

 private:
  std::map<std::string, std::string> env_;
  QString cwd_;
  QLocale locale_;
  QString name_, organization_, domain_, version_;
  std::vector<bool> attributes_;
};

// "-o file,format" for the second and later classes of one run: each class
// writes a file of its own (report-TestX.xml), not over the previous one.
QByteArray OutputFor(const QByteArray& option, const QByteArray& className) {
  // The last comma starts the format, so a file name may contain commas. For TestX,
  // "out/report.xml,junitxml" becomes "out/report-TestX.xml,junitxml".
  const qsizetype comma = option.lastIndexOf(',');
  const QByteArray file = comma >= 0 ? option.left(comma) : option;
  const QByteArray format = comma >= 0 ? option.mid(comma) : QByteArray();
  // A dash means standard output, which all classes can share.
  if (file == "-") return option;
  const QFileInfo info(QString::fromLocal8Bit(file));
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  const QString name =
      info.path() + u'/' + info.completeBaseName() + u'-' + QString::fromLatin1(className) + suffix;
  // For a bare file name the path is ".", and cleanPath drops the "./" this puts in front.
  return QFile::encodeName(QDir::cleanPath(name)) + format;
}

void Usage(const char* program) {
  std::printf(
      "Usage: %s [options] [selector...]\n"
      "Runs the test classes of this program, each with QtTest's options.\n"
      "A selector names a class (TestX), its file (tst_x), a function in any\n"
      "class (function[:tag]) or in one (TestX::function[:tag]).\n"
      "Classes:",
      program);
  for (const Registered& t : Tests()) std::printf(" %s (%s)", t.meta->className(), t.file.data());
  std::printf("\n\n");
}

}  // namespace

bool RegisterTest(const QMetaObject* meta, const char* sourceFile, TestFactory make) {
  // The path the compiler gives is cut to its base name, so tests/settings/tst_viewstate.cpp can
  // be selected as tst_viewstate.
  Tests().push_back(
      {meta, QFileInfo(QString::fromLocal8Bit(sourceFile)).baseName().toLocal8Bit(), make});
  return true;
}

bool RegisterBeforeApplication(void (*setUp)()) {
  SetUps().push_back(setUp);
  return true;
}

bool RegisterHelperProcess(std::optional<int> (*run)()) {
  Helpers().push_back(run);
  return true;
}

namespace {

struct Selected {
  const Registered* test;
  std::vector<QByteArray> functions;  // empty: every function
};

int Run(int argc, char** argv, TestProcess& process) {
  std::vector<QByteArray> options;  // as given, values included
  std::vector<QByteArray> selectors;
  bool listing = false, help = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg = argv[i];
    if (arg.startsWith('-')) {
      options.push_back(arg);
      if (arg == "-functions" || arg == "-datatags") listing = true;
      if (arg == "-help" || arg == "--help" || arg == "-h") help = true;
      // The value is taken along with its option, so the next round does not see it as a selector.
      if (TakesValue(argv[i]) && i + 1 < argc) options.push_back(argv[++i]);
    } else {
      selectors.push_back(arg);
    }
  }

  // The classes to run, in the order their files registered, or in the
  // order the command line names them.
  std::vector<Selected> run;
  // Finds the class's entry or appends one, so several selectors for one class lead to a single
  // run of it. The reference holds only until the next entry is added.
  const auto entry = [&](const Registered* t) -> Selected& {
    for (Selected& s : run)
      if (s.test == t) return s;
    run.push_back({t, {}});
    return run.back();
  };
  std::vector<const Registered*> whole;  // selected as a class: all its functions
  for (const QByteArray& sel : selectors) {
    bool matched = false;
    // TestX::typeAhead:tag splits into the class TestX and the function typeAhead:tag. The name
    // without its tag serves for the lookup; the tag is passed on to QtTest unchecked.
    const qsizetype scope = sel.indexOf("::");
    const QByteArray cls = scope >= 0 ? sel.left(scope) : QByteArray();
    const QByteArray function = scope >= 0 ? sel.mid(scope + 2) : sel;
    const qsizetype tag = function.indexOf(':');
    const QByteArray name = tag >= 0 ? function.left(tag) : function;
    for (const Registered& t : Tests()) {
      // Without a scope, a class or file name is tried before a function name, and a function name
      // selects each class that has it.
      if (scope < 0 && (sel == t.meta->className() || sel == t.file)) {
        entry(&t);
        whole.push_back(&t);
        matched = true;
      } else if ((scope < 0 || cls == t.meta->className() || cls == t.file) &&
                 HasTestFunction(t.meta, name)) {
        entry(&t).functions.push_back(function);
        matched = true;
      }
    }
    // A selector without a match ends the program before any class has run.
    if (!matched) {
      std::fprintf(stderr, "%s: no test class or function matches '%s'\n", argv[0], sel.data());
      Usage(argv[0]);
      return 1;
    }
  }
  // Cleared only after all selectors are read, so a class named as a whole runs completely even if
  // one of its functions was named too, before or after it.
  for (const Registered* t : whole) entry(t).functions.clear();
  if (selectors.empty())
    for (const Registered& t : Tests()) run.push_back({&t, {}});

  if (help) {
    Usage(argv[0]);
    if (run.empty()) return 0;
    run.resize(1);  // QtTest's own help, once
  }

  // Taken after the set-ups and the application's construction, so what they changed belongs to
  // the state each class starts from.
  const ProcessState initial;
  int failures = 0;
  QByteArrayList failed;
  for (const Selected& s : run) {
    const QByteArray className = s.test->meta->className();
    QByteArrayList args{argv[0]};
    for (size_t i = 0; i < options.size(); ++i) {
      args << options[i];
      // With more than one class, each writes to its own file, the first included; a single class
      // keeps the name as given.
      if (options[i] == "-o" && i + 1 < options.size() && run.size() > 1)
        args << OutputFor(options[++i], className);
    }
    // Without the class name, because qExec knows only the functions of the object it is given.
    for (const QByteArray& f : s.functions) args << f;

    int rc = 0;
    if (listing && run.size() > 1) {
      // QtTest lists and ends the process; each class lists in a process of
      // its own.
      if (options.size() == 1 && options[0] == "-functions") std::printf("%s:\n", className.data());
      // The child writes to the same output, so the heading must leave this process's buffer
      // first.
      std::fflush(stdout);
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedChannels);
      QStringList childArgs;
      for (const QByteArray& o : options) childArgs << QString::fromLocal8Bit(o);
      // The child goes through Run again, so its selectors carry the class name. They leave it one
      // class only, and it lists directly instead of starting another child.
      for (const QByteArray& f : s.functions)
        childArgs << QString::fromLatin1(className + "::" + f);
      if (s.functions.empty()) childArgs << QString::fromLatin1(className);
      child.start(QCoreApplication::applicationFilePath(), childArgs);
      // A child that cannot start or crashes counts as one failure; the wait has no time limit.
      rc = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit
               ? child.exitCode()
               : 1;
    } else {
      // These pointers lead into the buffers of args, which must stay unchanged until qExec
      // returns. The closing null follows the form of argv and is not counted.
      std::vector<char*> cargs;
      for (QByteArray& a : args) cargs.push_back(a.data());
      cargs.push_back(nullptr);
      std::unique_ptr<QObject> test = s.test->make();
      rc = QTest::qExec(test.get(), int(cargs.size() - 1), cargs.data());
      test.reset();
      // No event loop runs between classes, so objects left to deleteLater are deleted here,
      // before the state is put back.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    process.Restore();
    initial.Restore();
    if (rc != 0) {
      // qExec returns the number of failed functions, so this is a sum over the classes.
      failures += rc;
      failed << className;
    }
  }
  if (!failed.isEmpty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %lld of %zu test classes failed: %s\n",
                 qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()),
                 static_cast<long long>(failed.size()), run.size(), failed.join(", ").data());
  }
  // An exit status keeps only eight bits, so 256 failures would look like success without the
  // limit.
  return std::min(failures, 127);
}

}  // namespace

}  // namespace testsupport

int main(int argc, char** argv) {
  // Asked before any set-up or application object, so a helper process ends without creating
  // either.
  for (auto helper : testsupport::Helpers())
    if (const std::optional<int> rc = helper()) return *rc;
  for (auto setUp : testsupport::SetUps()) setUp();
  // The application may shorten argc and argv, so Run gets them without Qt's own options. The
  // object lives until Run has returned.
  const std::unique_ptr<testsupport::TestProcess> process =
      testsupport::StartTestProcess(argc, argv);
  return testsupport::Run(argc, argv, *process);
}
