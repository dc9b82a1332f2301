#pragma once
// What every test of the whole window sets up and tears down: the program's
// title, message boxes recorded instead of shown, a fixed work area, and the
// window's globals cleared once it is gone (the next test makes its own).
#include <QRect>
#include <QStringList>
#include <memory>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

namespace testsupport {

// Questions are recorded too and answered with `*answer` (no when null).
inline void RecordMessageBoxes(QStringList* boxes, const bool* answer = nullptr) {
  boxes->clear();
  Application->SetTitle("Hexapane");
  Application->MessageBox = [boxes](const QString& caption, const QString& text) {
    *boxes << caption + u'|' + text;
  };
  Application->QuestionBox = [boxes, answer](const QString& caption, const QString& text) {
    *boxes << caption + u'|' + text;
    return answer && *answer;
  };
}

inline void UseWorkArea(QRect area = QRect(0, 0, 1366, 728)) {
  Screen->WorkAreaProvider = [area] { return area; };
}

inline void DestroyMain(std::unique_ptr<TMain>& main) {
  if (main) {
    for (auto* L : ListViews) L->Controller()->StopWatching();
  }
  main.reset();
  Main = nullptr;
  ListViews.clear();
  ComboOfListView.clear();
  ListViewOfButton.clear();
  Screen->WorkAreaProvider = nullptr;
}

}  // namespace testsupport
