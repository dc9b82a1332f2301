// How quickly a pane's model follows the file system through the change
// notifier, at the window's quiet interval of 250 ms:
//   notify_latency_ms          a file's creation to its row in the model
//   notify_one_change_100k_ms  one written file in a 100,000-entry folder:
//                              from the batch's delivery to the model updated
//   notify_create_100k_ms      a file created in a 100,000-entry folder: from
//                              its creation to its row in the model
//   notify_create_after_quiet_100k_ms  the part of that after the quiet
//                              interval: from the batch's delivery to the row
//   notify_reload_100k_ms      the same folder listed again, for comparison
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/watch/ChangeNotifier.h"

namespace {

constexpr int kRefreshRate = 250;

// Stands in for the pane list view: hands every batch to its model.
class ModelPane : public QObject, public IVirtualChangeNotifyTarget {
 public:
  explicit ModelPane(FolderModel* model) : model_(model) {}
  void KernelChangesNotified(const TKernelChangeBatch& batch) override {
    delivered.restart();
    ++batches;
    if (!batch.names.isEmpty()) model_->ApplyChanges(batch.names);
  }
  QElapsedTimer delivered;
  int batches = 0;

 private:
  FolderModel* model_;
};

// Runs the event loop until `done` holds; false after `timeoutMs`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  QTimer tick;  // wakes the loop now and then to look at the clock
  tick.start(10);
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool WriteFile(const QByteArray& path, const char* data, int flags) {
  const int fd = ::open(path.constData(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const size_t n = strlen(data);
  const bool ok = ::write(fd, data, n) == ssize_t(n);
  return ::close(fd) == 0 && ok;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Watched {
  FolderModel model;
  ModelPane pane{&model};
};

// A model showing `dir`, listed and sorted by name, wired to the notifier.
bool Open(Watched& w, const QString& dir) {
  bool loaded = false;
  QObject::connect(&w.model, &FolderModel::loadFinished, [&loaded] { loaded = true; });
  w.model.SortTree(0, sdAscending);
  w.model.SetFolder(TNamespace::FromPath(dir));
  const auto notifier = ChangeNotifier();
  notifier->RegisterKernelChangeNotify(&w.pane, AllKernelNotifiers);
  notifier->NotifyWatchFolder(&w.pane, dir);
  return WaitFor(
      [&] {
        return loaded && !w.model.IsSorting() && notifier->IsWatching(QFile::encodeName(dir));
      },
      120'000);
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench_notify: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  VirtualShellNotifyRefreshRate = kRefreshRate;

  // Latency: a small folder, one new file at a time.
  {
    QTemporaryDir dir;
    Watched w;
    for (int i = 0; i < 100; ++i) {
      WriteFile(QFile::encodeName(dir.filePath(QStringLiteral("old%1.txt").arg(i))), "x",
                O_CREAT | O_TRUNC);
    }
    if (!Open(w, dir.path())) return Fail("the small folder did not load");
    std::vector<double> latencies;
    for (int i = 0; i < 7; ++i) {
      const QByteArray name = QStringLiteral("new%1.txt").arg(i).toUtf8();
      QElapsedTimer clock;
      clock.start();
      if (!WriteFile(QFile::encodeName(dir.path()) + '/' + name, "new", O_CREAT | O_TRUNC)) {
        return Fail("cannot create a file");
      }
      if (!WaitFor([&] { return w.model.IndexOfName(name).isValid(); }, 10'000)) {
        return Fail("a new file never showed up in the model");
      }
      latencies.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("BENCH notify_latency_ms %.1f ms\n", Median(latencies));
  }

  // One change in a big folder: the rows are updated in place, not listed again.
  {
    constexpr int kEntries = 100'000;
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    static const char* const kExts[] = {"txt", "jpg", "pdf", "cpp", "h", "png", "md", "odt"};
    const auto nameOf = [](int i) {
      return QByteArray("file") + QByteArray::number(i) + '.' + kExts[i % 8];
    };
    for (int i = 0; i < kEntries; ++i) {
      const QByteArray name = nameOf(i);
      if (!WriteFile(base + name, "x", O_CREAT | O_TRUNC)) return Fail("cannot fill the folder");
    }
    Watched w;
    if (!Open(w, dir.path())) return Fail("the big folder did not load");
    if (w.model.rowCount() != kEntries) return Fail("the big folder listed incompletely");

    bool relisted = false;
    int applied = 0;
    QObject::connect(&w.model, &FolderModel::loadStarted, [&] { relisted = true; });
    QObject::connect(&w.model, &QAbstractItemModel::modelAboutToBeReset, [&] { relisted = true; });
    QObject::connect(&w.model, &FolderModel::changesApplied, [&] { ++applied; });
    const QByteArray changed = nameOf(kEntries / 2);
    const QPersistentModelIndex row = w.model.IndexOfName(changed);
    std::vector<double> costs;
    for (int i = 0; i < 5; ++i) {
      const int batchesBefore = w.pane.batches;
      const int appliedBefore = applied;
      if (!WriteFile(base + changed, " more", O_APPEND)) return Fail("cannot write the file");
      if (!WaitFor([&] { return applied > appliedBefore && w.pane.batches > batchesBefore; },
                   10'000)) {
        return Fail("the change never reached the model");
      }
      costs.push_back(w.pane.delivered.nsecsElapsed() / 1e6);
    }
    if (relisted) return Fail("one change listed the whole folder again");
    if (!row.isValid() || w.model.data(row, FolderModel::SizeRole).toLongLong() != 26) {
      return Fail("the changed row does not show the new size");
    }
    std::printf("BENCH notify_one_change_100k_ms %.2f ms\n", Median(costs));

    // A new file: its row is inserted in sorted place, the others stay.
    std::vector<double> created, afterQuiet;
    for (int i = 0; i < 5; ++i) {
      const QByteArray name = "created" + QByteArray::number(i) + ".txt";
      const int batchesBefore = w.pane.batches;
      QElapsedTimer clock;
      clock.start();
      if (!WriteFile(base + name, "new", O_CREAT | O_TRUNC)) return Fail("cannot create a file");
      if (!WaitFor([&] { return w.model.IndexOfName(name).isValid(); }, 10'000)) {
        return Fail("a new file never showed up in the big folder");
      }
      created.push_back(clock.nsecsElapsed() / 1e6);
      if (w.pane.batches > batchesBefore)
        afterQuiet.push_back(w.pane.delivered.nsecsElapsed() / 1e6);
    }
    if (relisted) return Fail("a new file listed the whole folder again");
    std::printf("BENCH notify_create_100k_ms %.1f ms\n", Median(created));
    std::printf("BENCH notify_create_after_quiet_100k_ms %.2f ms\n", Median(afterQuiet));

    // For comparison: what listing it again costs.
    bool reloaded = false;
    QObject::connect(&w.model, &FolderModel::loadFinished, [&] { reloaded = true; });
    QElapsedTimer clock;
    clock.start();
    w.model.Reload();
    if (!WaitFor([&] { return reloaded && !w.model.IsSorting(); }, 120'000)) {
      return Fail("the reload never finished");
    }
    const double reload = clock.nsecsElapsed() / 1e6;
    std::printf("BENCH notify_reload_100k_ms %.1f ms\n", reload);
    std::printf("RATIO notify_one_change_vs_reload_100k %.4f\n", Median(costs) / reload);
    ChangeNotifier()->UnRegisterKernelChangeNotify(&w.pane);
  }
  return 0;
}
