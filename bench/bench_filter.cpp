// The quick filter on a pane of 100,000 files, typed as a user types it:
// how long until the rows follow each key, and the longest the GUI thread
// is kept from its events meanwhile (goal: 16 ms, one frame). Then a
// refresh and a change on disk under the filter.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/PaneFilterBar.h"

namespace {

using bench::StallMeter;
constexpr int kFiles = 100000;

void Bench(const QString& name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", qPrintable(name), value, unit);
  std::fflush(stdout);
}

bool Settled(TVirtualExplorerListviewEx& lv) {
  FolderModel* m = lv.Model();
  return !m->IsLoading() && !m->IsSorting() && !m->IsFiltering() &&
         m->CurrentState() == FolderModel::State::Idle;
}

// A key as the keyboard sends it.
void Type(QWidget* w, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(w, &release);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  bench::MakeFiles(dir.path(), kFiles);
  double worstOfAll = 0;
  for (TViewStyleEx style : {vsxReport, vsxList}) {
    const char* styleName = style == vsxReport ? "details" : "list";
    TVirtualExplorerListviewEx lv(nullptr);
    lv.SetBounds(0, 0, 900, 600);
    lv.SetViewStyle(style);
    lv.show();
    lv.SetActive(true);
    lv.BrowseTo(TNamespace::FromPath(dir.path()));
    if (!bench::Until([&] { return Settled(lv); }) || lv.Model()->rowCount() != kFiles) return 2;
    lv.ShowFilter();
    QLineEdit* edit = lv.FilterBar()->Edit();
    struct Step {
      const char* name;
      QString typed;  // typed key by key after the text is emptied
      bool regex;
    };
    const Step steps[] = {
        {"substring", QStringLiteral("file9"), false},
        {"wildcard", QStringLiteral("*71.jpg"), false},
        {"regex", QStringLiteral("^file1\\d*2\\.pdf$"), true},
    };
    StallMeter stalls;
    for (const Step& s : steps) {
      lv.Filter()->SetRegularExpression(s.regex);
      if (!bench::Until([&] { return Settled(lv); })) return 3;
      stalls.Start();
      QElapsedTimer t;
      t.start();
      for (const QChar c : s.typed) {
        Type(edit, c);
        QApplication::processEvents();  // a user types slower than one pass
      }
      if (!bench::Until([&] { return Settled(lv); })) return 4;
      const double ms = double(t.nsecsElapsed()) / 1e6;
      const int shown = lv.Model()->rowCount();
      // Back to every item: the filter's text cleared at once.
      t.restart();
      edit->clear();
      if (!bench::Until([&] { return Settled(lv); }) || lv.Model()->rowCount() != kFiles) return 5;
      const double clearMs = double(t.nsecsElapsed()) / 1e6;
      const double stall = stalls.StopMs();
      worstOfAll = std::max(worstOfAll, stall);
      Bench(QStringLiteral("filter_100k_%1_%2_typed").arg(styleName, s.name), ms, "ms");
      Bench(QStringLiteral("filter_100k_%1_%2_shown").arg(styleName, s.name), shown, "rows");
      Bench(QStringLiteral("filter_100k_%1_%2_cleared").arg(styleName, s.name), clearMs, "ms");
      Bench(QStringLiteral("filter_100k_%1_%2_worst_stall").arg(styleName, s.name), stall, "ms");
    }
    // A refresh under a filter that lets a tenth through: a wildcard
    // pattern, and the same as a regular expression.
    for (const bool regex : {false, true}) {
      lv.Filter()->SetRegularExpression(regex);
      edit->setText(regex ? QStringLiteral("\\.jpg$") : QStringLiteral("*.jpg"));
      if (!bench::Until([&] { return Settled(lv); })) return 6;
      stalls.Start();
      QElapsedTimer t;
      t.start();
      lv.RefreshTree(false);
      if (!bench::Until([&] { return Settled(lv); }) || lv.Model()->rowCount() != kFiles / 10)
        return 7;
      const QString name =
          QStringLiteral("filter_100k_%1_refresh%2").arg(styleName, regex ? "_regex" : "");
      Bench(name, double(t.nsecsElapsed()) / 1e6, "ms");
      const double refreshStall = stalls.StopMs();
      Bench(name + QStringLiteral("_worst_stall"), refreshStall, "ms");
      worstOfAll = std::max(worstOfAll, refreshStall);
    }
    edit->clear();
    lv.CloseFilter();
  }
  Bench(QStringLiteral("filter_100k_worst_stall"), worstOfAll, "ms");
  std::printf("GOAL filter_100k_worst_stall <= 16 ms: %s\n", worstOfAll <= 16 ? "met" : "missed");
  return 0;
}
