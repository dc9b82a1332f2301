// The end-to-end tests drive the built program from outside: a bare
// QCoreApplication is all they need.
#include <QCoreApplication>

#include "TestProcess.h"

namespace testsupport {

namespace {

class CoreTestProcess : public TestProcess {
 public:
  CoreTestProcess(int& argc, char** argv) : app_(argc, argv) {
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);  // as QTEST_GUILESS_MAIN
  }
  void Restore() override {}

 private:
  QCoreApplication app_;
};

}  // namespace

std::unique_ptr<TestProcess> StartTestProcess(int& argc, char** argv) {
  return std::make_unique<CoreTestProcess>(argc, argv);
}

}  // namespace testsupport
