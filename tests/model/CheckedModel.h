#pragma once
// A folder model that keeps checking itself while a test drives it: after
// every pass of the event loop in which it said something (rows, layouts,
// loads, sorts, changes ...) it must be consistent (IsConsistent), and at
// every re-layout the persistent indexes that stay valid must still show the
// item they showed before. QVERIFY_CONSISTENT(m) after a step of a test
// checks the model as it is now and reports the first fault seen since it
// was made, with the reason.
#include <QPersistentModelIndex>
#include <QString>
#include <utility>
#include <vector>

#include "platform/shell/model/FolderModel.h"

class CheckedModel : public FolderModel {
 public:
  explicit CheckedModel(QObject* parent = nullptr);
  // True when the model is consistent now and was whenever it was looked at
  // since it was made; else `why` names the first fault.
  bool Check(QString* why) const;

 private:
  void CheckSoon(const char* after);
  void Record(const QString& fault);
  void HoldPersistent();
  void ComparePersistent();

  QString firstFault_;
  const char* queuedAfter_ = nullptr;  // the signal that queued the next look
  std::vector<std::pair<QPersistentModelIndex, TNamespace>> held_;
};

#define QVERIFY_CONSISTENT(model)                     \
  do {                                                \
    QString why_;                                     \
    QVERIFY2((model).Check(&why_), qPrintable(why_)); \
  } while (false)
