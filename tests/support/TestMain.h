#pragma once
// The tests of one area are one program. A tst_*.cpp registers its class
// with HEXAPANE_TEST_MAIN(Class) where a program of its own would say
// QTEST_MAIN(Class), and the program's main (TestMain.cpp) runs the
// registered classes one after another, each with QTest::qExec:
//
//   tst_model                              every class
//   tst_model TestNameOrder                one class (or by its file: tst_nameorder)
//   tst_model typeAhead[:tag]              that function, in each class that has it
//   tst_model TestNameOrder::typeAhead[:tag]
//
// QtTest's options (-functions, -datatags, -o, -v2, -maxwarnings ...) apply to
// each class. What one class leaves in the process (environment, locale,
// application attributes, the window's globals) is put back before the next.
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <optional>

namespace testsupport {

using TestFactory = std::unique_ptr<QObject> (*)();
bool RegisterTest(const QMetaObject* meta, const char* sourceFile, TestFactory make);

// Runs once before the application object exists.
bool RegisterBeforeApplication(void (*setUp)());

// A test that starts its own program as a helper process recognises that
// process here: the exit code to end it with, or nothing for a test run.
bool RegisterHelperProcess(std::optional<int> (*run)());

}  // namespace testsupport

#define HEXAPANE_TEST_MAIN(TestClass)                                                      \
  namespace {                                                                              \
  [[maybe_unused]] const bool hexapaneTest##TestClass =                                    \
      ::testsupport::RegisterTest(&TestClass::staticMetaObject, __FILE__,                  \
                                  [] { return std::unique_ptr<QObject>(new TestClass); }); \
  }

#define HEXAPANE_TEST_BEFORE_APPLICATION(function)                  \
  namespace {                                                       \
  [[maybe_unused]] const bool hexapaneBeforeApplication##function = \
      ::testsupport::RegisterBeforeApplication(function);           \
  }

#define HEXAPANE_TEST_HELPER_PROCESS(function)           \
  namespace {                                            \
  [[maybe_unused]] const bool hexapaneHelper##function = \
      ::testsupport::RegisterHelperProcess(function);    \
  }
