// What outside input at scale costs the GUI thread: a drop of 100,000 files
// onto a pane (from the drop until its operation is queued), and address
// completion in a folder of 100,000 sub-folders (from typing the folder to
// narrowing the matches key by key). Each prints the longest gap between two
// turns of the event loop.
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/fileops/FileOperations.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/PathCompleter.h"

namespace {

using bench::StallMeter;
using bench::Until;
constexpr int kCount = 100000;

void Bench(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}

bool Settled(TVirtualExplorerListviewEx& lv) {
  return !lv.Model()->IsLoading() && !lv.Model()->IsSorting();
}

// 100,000 files dropped on an empty folder's pane, Ctrl+Shift (links).
int BenchDrop() {
  QTemporaryDir sources, target;
  bench::MakeFiles(sources.path(), kCount);
  QByteArray list;
  list.reserve(kCount * 64);
  for (int i = 0; i < kCount; ++i)
    list += PathToFileUrl(QFile::encodeName(sources.path() +
                                            QStringLiteral("/file%1.%2").arg(i).arg(i % 10))) +
            "\r\n";
  QMimeData data;
  data.setData(QStringLiteral("text/uri-list"), list);
  FileOperations ops;
  SetProgramFileOperations(&ops);
  TVirtualExplorerListviewEx lv(nullptr);
  lv.SetBounds(0, 0, 900, 600);
  lv.show();
  lv.BrowseTo(TNamespace::FromPath(target.path()));
  lv.SetActive(true);
  if (!Until([&] { return Settled(lv); })) return 2;
  QWidget* viewport = lv.CurrentView()->viewport();
  const QPoint at(20, viewport->height() - 8);
  const auto keys = Qt::ControlModifier | Qt::ShiftModifier;
  const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  bool started = false;
  qsizetype dropped = 0;
  QObject::connect(&ops, &FileOperations::started, [&](quint64, const FileOpRequest& request) {
    started = true;
    dropped = request.sources.size();
  });
  StallMeter stalls;
  QElapsedTimer clock;
  stalls.Start();
  clock.start();
  // Each event on its own turn of the loop, as a drag delivers them.
  QTimer::singleShot(0, [&] {
    QDragEnterEvent enter(at, possible, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    QTimer::singleShot(0, [&] {
      QDragMoveEvent move(at, possible, &data, Qt::LeftButton, keys);
      QApplication::sendEvent(viewport, &move);
      QTimer::singleShot(0, [&] {
        QDropEvent drop(QPointF(at), possible, &data, Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &drop);
      });
    });
  });
  if (!Until([&] { return started; })) return 3;
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  if (dropped != kCount) return 4;  // the drop must be the whole of it
  Bench("drop100k_queued_ms", ms, "ms");
  Bench("drop100k_max_stall_ms", stalls.StopMs(), "ms");
  ops.CancelAll();
  Until([&] { return ops.Pending() == 0; });
  SetProgramFileOperations(nullptr);
  return 0;
}

// A folder of 100,000 sub-folders typed in an address box, then narrowed.
int BenchCompletion() {
  QTemporaryDir many, warm;
  const QByteArray base = QFile::encodeName(many.path());
  for (int i = 0; i < kCount; ++i) ::mkdir((base + "/d" + QByteArray::number(i)).constData(), 0700);
  TVirtualExplorerListviewEx lv(nullptr);
  lv.SetBounds(0, 0, 900, 600);
  lv.show();
  lv.BrowseTo(TNamespace::FromPath(warm.path()));
  lv.SetActive(true);
  if (!Until([&] { return Settled(lv); })) return 2;
  TVirtualExplorerCombobox box(nullptr);
  box.SetVirtualExplorerTree(&lv);
  box.SetActive(true);
  box.show();
  auto* completer = qobject_cast<TPathCompleter*>(box.ComboBox()->completer());
  QLineEdit* edit = box.ComboBox()->lineEdit();
  edit->setFocus();
  edit->clear();
  StallMeter stalls;
  QElapsedTimer clock;
  stalls.Start();
  clock.start();
  // Typed as the user types: the text grows, and the box follows it.
  const auto type = [&](const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  };
  type(many.path() + QStringLiteral("/"));
  if (!Until([&] { return !completer->IsListing(); })) return 3;
  const double listed = double(clock.nsecsElapsed()) / 1e6;
  double worstKey = 0;
  for (const char* key : {"d", "1", "2", "3"}) {
    QElapsedTimer k;
    k.start();
    type(QString::fromLatin1(key));
    Until([&] { return true; });
    worstKey = std::max(worstKey, double(k.nsecsElapsed()) / 1e6);
  }
  Bench("complete100k_listed_ms", listed, "ms");
  Bench("complete100k_worst_key_ms", worstKey, "ms");
  Bench("complete100k_max_stall_ms", stalls.StopMs(), "ms");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (const int r = BenchDrop()) return r;
  return BenchCompletion();
}
