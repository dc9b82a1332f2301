// The status line and the active pane's marker on a folder of 100,000
// entries (10,000 of them dot-files): the longest the GUI thread is kept
// from its events while the folder is listed, while every item is selected
// and a file appears, and while the pane hides and shows its hidden items.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "platform/shell/view/ExplorerListview.h"

namespace {

using bench::StallMeter;
using bench::Until;
constexpr int kFiles = 100000;

void MakeFiles(const QString& dir) {
  bench::MakeFiles(dir, kFiles, 10);
}

bool Settled(TVirtualExplorerListviewEx& lv) {
  return !lv.Model()->IsLoading() && !lv.Model()->IsSorting();
}

void Bench(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir, warm;
  if (!dir.isValid() || !warm.isValid()) return 1;
  MakeFiles(dir.path());
  QFile(warm.filePath(QStringLiteral("warm.txt"))).open(QIODevice::WriteOnly);

  TVirtualExplorerListviewEx lv(nullptr);
  lv.SetBounds(0, 0, 900, 600);
  lv.SetViewStyle(vsxReport);
  lv.SetActiveMarker(true);
  lv.SetStatusLineVisible(true);
  lv.show();
  lv.BrowseTo(TNamespace::FromPath(warm.path()));
  lv.SetActive(true);
  if (!Until([&] { return Settled(lv); })) return 2;

  // The same listing without and with the status line: what it adds.
  StallMeter stalls;
  double stall[2] = {0, 0};
  for (const bool status : {false, true}) {
    lv.SetStatusLineVisible(status);
    lv.BrowseTo(TNamespace::FromPath(warm.path()));
    if (!Until([&] { return Settled(lv); })) return 2;
    stalls.Start();
    lv.BrowseTo(TNamespace::FromPath(dir.path()));
    if (!Until([&] { return Settled(lv) && lv.Model()->rowCount() == kFiles; })) return 3;
    stall[status] = stalls.StopMs();
  }
  Bench("panestatus_100k_listing_worst_stall_without_status", stall[0], "ms");
  Bench("panestatus_100k_listing_worst_stall", stall[1], "ms");
  std::printf("RATIO panestatus_100k_listing_stall_with_without %.2f\n",
              stall[0] > 0 ? stall[1] / stall[0] : 0.0);

  // Every item selected (Ctrl+A), then a file appears as the notifier says.
  QElapsedTimer t;
  stalls.Start();
  lv.CurrentView()->selectAll();
  const QString all = QStringLiteral("%L1 of %L1 selected").arg(kFiles);
  if (!Until([&] { return lv.StatusLineText().startsWith(all); })) return 4;
  // What the status line does once per turn of the event loop at most.
  t.start();
  const FolderModel::Totals totals =
      lv.Model()->RowTotals(lv.Controller()->Selection()->selection());
  Bench("panestatus_100k_selection_totals", double(t.nsecsElapsed()) / 1e6, "ms");
  if (totals.files != kFiles) return 8;
  const QByteArray raw = QFile::encodeName(dir.path());
  const int fd = ::open((raw + "/0 new.txt").constData(), O_CREAT | O_WRONLY, 0644);
  if (fd >= 0) ::close(fd);
  lv.Model()->ApplyChanges({QByteArrayLiteral("0 new.txt")});
  const QString more = QStringLiteral("%L1 of %L2 selected").arg(kFiles).arg(kFiles + 1);
  if (!Until([&] { return lv.StatusLineText().startsWith(more); })) return 5;
  Bench("panestatus_100k_select_all_and_change_worst_stall", stalls.StopMs(), "ms");

  // Hidden items out of the rows and back, without a new listing.
  lv.ClearSelection();
  stalls.Start();
  t.start();
  lv.SetShowHiddenItems(false);
  if (!Until([&] { return Settled(lv) && lv.Model()->rowCount() == kFiles + 1 - kFiles / 10; }))
    return 6;
  Bench("hidden_100k_hide_ms", double(t.nsecsElapsed()) / 1e6, "ms");
  t.restart();
  lv.SetShowHiddenItems(true);
  if (!Until([&] { return Settled(lv) && lv.Model()->rowCount() == kFiles + 1; })) return 7;
  Bench("hidden_100k_show_ms", double(t.nsecsElapsed()) / 1e6, "ms");
  Bench("hidden_100k_toggle_worst_stall", stalls.StopMs(), "ms");
  return 0;
}
