#pragma once
// The application object a test program runs its classes in, and the state
// of its kind that goes back to where it was after each class (beyond what
// every program puts back: TestMain.cpp). WindowTestProcess.cpp is the
// window's TApplication; CoreTestProcess.cpp a bare QCoreApplication, for the
// end-to-end tests that only drive the built program.
#include <memory>

namespace testsupport {

class TestProcess {
 public:
  virtual ~TestProcess() = default;
  // After each class: the state as it was when the process started.
  virtual void Restore() = 0;
};

// Creates the application; Qt takes its own options out of argv.
std::unique_ptr<TestProcess> StartTestProcess(int& argc, char** argv);

}  // namespace testsupport
