// The pane list view on a folder of 100,000 files: how long until it is
// listed, the longest the GUI thread is kept from its events meanwhile, and
// how long a style switch, a refresh and a type-ahead jump take; and a file
// created in a folder of 10,000 and of 100,000 files shown in six panes:
// how long after the notifier's quiet interval its row is painted in all six.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/PathCompleter.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

using bench::StallMeter;
constexpr int kFiles = 100000;

void MakeFiles(const QString& dir, int count = kFiles) {
  bench::MakeFiles(dir, count);
}

bool WaitListed(TVirtualExplorerListviewEx& lv) {
  QElapsedTimer t;
  t.start();
  while (lv.Model()->IsLoading() || lv.Model()->IsSorting()) {
    if (t.elapsed() > 120000) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void Type(QWidget* view, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(view, &press);
  }
}

void Bench(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}

// Counts paint events of a viewport.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Pane `i` of six in one window, three by two, as the program lays them out:
// the window paints them together.
std::unique_ptr<TVirtualExplorerListviewEx> SixPanesPane(QWidget& window, int i) {
  window.resize(3 * 440, 2 * 370);
  auto lv = std::make_unique<TVirtualExplorerListviewEx>(&window);
  lv->SetBounds((i % 3) * 440, (i / 3) * 370, 440, 370);
  lv->show();
  return lv;
}

// Six panes on a folder of `count` files, watched as the program watches
// them: creates a file (named to sort first, so that it is on screen) and
// returns the milliseconds from its creation until every pane has painted
// after its row arrived, less the quiet interval.
double CreatedToPainted(const QTemporaryDir& dir, int run, int quietMs) {
  QWidget window;
  std::vector<std::unique_ptr<TVirtualExplorerListviewEx>> panes;
  std::vector<std::unique_ptr<PaintCounter>> counters;
  const QByteArray raw = QFile::encodeName(dir.path());
  for (int i = 0; i < 6; ++i) {
    auto lv = SixPanesPane(window, i);
    lv->SetViewStyle(i % 2 ? vsxReport : vsxList);
    ChangeNotifier()->RegisterKernelChangeNotify(lv.get(), AllKernelNotifiers);
    ChangeNotifier()->NotifyWatchFolderRaw(lv.get(), raw);
    lv->BrowseTo(TNamespace::FromPath(dir.path()));
    lv->SetActive(true);
    panes.push_back(std::move(lv));
  }
  window.show();
  for (auto& lv : panes) {
    if (!WaitListed(*lv)) return -1;
  }
  QElapsedTimer t;
  t.start();
  while (!ChangeNotifier()->IsWatching(raw) && t.elapsed() < 10000) QApplication::processEvents();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  for (auto& lv : panes) {
    counters.push_back(std::make_unique<PaintCounter>());
    lv->CurrentView()->viewport()->installEventFilter(counters.back().get());
  }
  const QByteArray name = "000 new file " + QByteArray::number(run) + ".txt";
  t.restart();
  const int fd = ::open((raw + "/" + name).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
  // The row's arrival is read from the model's signals: a search of 100,000
  // names after every event would be the bench's own delay.
  std::vector<int> paintsAtRow(panes.size(), -1);
  std::vector<QMetaObject::Connection> arrivals;
  for (size_t i = 0; i < panes.size(); ++i) {
    FolderModel* model = panes[i]->Model();
    const auto arrived = [&, i, model] {
      if (paintsAtRow[i] < 0 && model->IndexOfName(name).isValid())
        paintsAtRow[i] = counters[i]->paints;
    };
    arrivals.push_back(QObject::connect(model, &QAbstractItemModel::rowsInserted, arrived));
    arrivals.push_back(QObject::connect(model, &QAbstractItemModel::layoutChanged, arrived));
  }
  double doneMs = -1;
  while (t.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents);
    bool all = true;
    for (size_t i = 0; i < panes.size(); ++i)
      all = all && paintsAtRow[i] >= 0 && counters[i]->paints > paintsAtRow[i];
    if (all) {
      doneMs = double(t.nsecsElapsed()) / 1e6;
      break;
    }
  }
  for (const auto& c : arrivals) QObject::disconnect(c);
  for (auto& lv : panes) ChangeNotifier()->UnRegisterKernelChangeNotify(lv.get());
  return doneMs < 0 ? -1 : doneMs - quietMs;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  MakeFiles(dir.path());
  // No warm-up: the first pane meets the type database unread, as at
  // launch; the GUI thread must not wait for it.
  for (TViewStyleEx style : {vsxReport, vsxList, vsxIcon}) {
    TVirtualExplorerListviewEx lv(nullptr);
    lv.SetBounds(0, 0, 900, 600);
    lv.SetViewStyle(style);
    lv.show();
    QApplication::processEvents();

    StallMeter stalls;
    QElapsedTimer t;
    stalls.Start();
    t.start();
    lv.SetActive(true);
    lv.BrowseTo(TNamespace::FromPath(dir.path()));
    if (!WaitListed(lv) || lv.Model()->rowCount() != kFiles) return 2;
    const double listed = double(t.nsecsElapsed()) / 1e6;
    const double stall = stalls.StopMs();
    const char* styleName = style == vsxList ? "list" : style == vsxReport ? "details" : "icons";
    Bench(qPrintable(QStringLiteral("listview_100k_%1_listed").arg(styleName)), listed, "ms");
    Bench(qPrintable(QStringLiteral("listview_100k_%1_worst_stall").arg(styleName)), stall, "ms");

    if (style == vsxList) {
      t.restart();
      lv.SetViewStyle(vsxReport);
      QApplication::processEvents();
      Bench("listview_100k_switch_to_details", double(t.nsecsElapsed()) / 1e6, "ms");
      t.restart();
      lv.SetViewStyle(vsxIcon);
      QApplication::processEvents();
      Bench("listview_100k_switch_to_icons", double(t.nsecsElapsed()) / 1e6, "ms");
      t.restart();
      lv.SetViewStyle(vsxList);
      QApplication::processEvents();
      Bench("listview_100k_switch_to_list", double(t.nsecsElapsed()) / 1e6, "ms");

      t.restart();
      Type(lv.CurrentView(), QStringLiteral("file99999"));
      Bench("listview_100k_type_ahead_last", double(t.nsecsElapsed()) / 1e6, "ms");

      stalls.Start();
      t.restart();
      lv.RefreshTree(false);
      if (!WaitListed(lv)) return 3;
      const double plain = double(t.nsecsElapsed()) / 1e6;
      Bench("listview_100k_refresh", plain, "ms");
      Bench("listview_100k_refresh_worst_stall", stalls.StopMs(), "ms");
    }
    if (style == vsxReport) {
      // Ctrl+A, then F5: the whole selection is restored after the listing.
      QTemporaryDir small;
      MakeFiles(small.path(), 10000);
      for (const auto& [folder, label] : {std::pair{small.path(), "10k"}, {dir.path(), "100k"}}) {
        lv.BrowseTo(TNamespace::FromPath(folder));
        if (!WaitListed(lv)) return 4;
        QElapsedTimer t;
        stalls.Start();
        t.start();
        lv.RefreshTree(false);
        if (!WaitListed(lv)) return 5;
        const double plain = double(t.nsecsElapsed()) / 1e6;
        const double plainStall = stalls.StopMs();
        lv.CurrentView()->selectAll();
        QApplication::processEvents();
        stalls.Start();
        t.restart();
        lv.RefreshTree(false);
        if (!WaitListed(lv)) return 6;
        QApplication::processEvents();
        const double all = double(t.nsecsElapsed()) / 1e6;
        const double allStall = stalls.StopMs();
        if (lv.Controller()->SelectedCount() != lv.Model()->rowCount()) return 7;
        Bench(qPrintable(QStringLiteral("listview_%1_details_refresh").arg(label)), plain, "ms");
        Bench(qPrintable(QStringLiteral("listview_%1_details_refresh_worst_stall").arg(label)),
              plainStall, "ms");
        Bench(qPrintable(QStringLiteral("listview_%1_refresh_all_selected").arg(label)), all, "ms");
        Bench(qPrintable(QStringLiteral("listview_%1_refresh_all_selected_worst_stall").arg(label)),
              allStall, "ms");
        std::printf("RATIO listview_%s_refresh_all_selected_vs_plain %.2f\n", label, all / plain);
        lv.ClearSelection();
      }
    }
  }

  // Six panes of one style on the same folder, finishing together: the
  // longest the GUI thread is kept from its events.
  for (TViewStyleEx style : {vsxReport, vsxList, vsxIcon}) {
    QWidget window;
    std::vector<std::unique_ptr<TVirtualExplorerListviewEx>> panes;
    for (int i = 0; i < 6; ++i) {
      auto lv = SixPanesPane(window, i);
      lv->SetViewStyle(style);
      panes.push_back(std::move(lv));
    }
    window.show();
    QApplication::processEvents();
    StallMeter stalls;
    stalls.Start();
    for (auto& lv : panes) {
      lv->SetActive(true);
      lv->BrowseTo(TNamespace::FromPath(dir.path()));
    }
    for (auto& lv : panes) {
      if (!WaitListed(*lv) || lv->Model()->rowCount() != kFiles) return 8;
    }
    QApplication::processEvents();
    const char* styleName = style == vsxList ? "list" : style == vsxReport ? "details" : "icons";
    Bench(qPrintable(QStringLiteral("listview_six_panes_100k_%1_worst_stall").arg(styleName)),
          stalls.StopMs(), "ms");
  }

  // The address box's completion of a folder of 100,000 entries: listed on
  // a worker, the GUI thread only takes the result.
  {
    TPathCompleter completer(nullptr);
    StallMeter stalls;
    QElapsedTimer t;
    bool listed = false;
    QObject::connect(&completer, &TPathCompleter::foldersListed, [&] { listed = true; });
    stalls.Start();
    t.start();
    completer.Typed(dir.path() + QStringLiteral("/"));
    while (!listed && t.elapsed() < 120000) {
      QEventLoop loop;
      QTimer::singleShot(2, &loop, &QEventLoop::quit);
      loop.exec();
    }
    Bench("address_completion_100k_listed", double(t.nsecsElapsed()) / 1e6, "ms");
    Bench("address_completion_100k_worst_stall", stalls.StopMs(), "ms");
  }

  // The program's quiet interval.
  VirtualShellNotifyRefreshRate = 250;
  for (const int count : {10000, 100000}) {
    QTemporaryDir folder;
    MakeFiles(folder.path(), count);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) best = std::min(best, CreatedToPainted(folder, run, 250));
    Bench(qPrintable(
              QStringLiteral("six_panes_%1k_created_to_painted_after_quiet").arg(count / 1000)),
          best, "ms");
  }
  return 0;
}
