#include "app/PaintTrace.h"

#include <sys/resource.h>
#include <time.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/shell/model/FolderModel.h"

namespace {

qint64 Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

qint64 CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Pings the GUI thread every few milliseconds from a thread of its own and
// reports the answers that came late: how long a key press would have
// waited then.
class Pinger {
 public:
  explicit Pinger(QObject* receiver) : receiver_(receiver) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Pinger() {
    stop_ = true;
    thread_.join();
  }

 private:
  static constexpr auto kInterval = std::chrono::milliseconds(3);
  static constexpr qint64 kReportedNs = 4'000'000;

  void Run() {
    while (!stop_) {
      const qint64 posted = Now();
      answered_ = false;
      QMetaObject::invokeMethod(
          receiver_,
          [this, posted] {
            const qint64 now = Now();
            if (now - posted > kReportedNs) {
              std::fprintf(stderr, "HEXAPANE_TRACE stall %lld %lld\n",
                           static_cast<long long>((now - posted) / 1000),
                           static_cast<long long>(now));
            }
            answered_ = true;
          },
          Qt::QueuedConnection);
      // One ping at a time: a long stall is one late answer, not a queue.
      do {
        std::this_thread::sleep_for(kInterval);
      } while (!answered_ && !stop_);
    }
  }

  QObject* receiver_;
  std::atomic<bool> stop_{false}, answered_{false};
  std::thread thread_;
};

class PaintTrace : public QObject {
 public:
  explicit PaintTrace(QObject* parent) : QObject(parent), pinger_(this) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mapped_) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window && window->isExposed()) {
        mapped_ = true;
        std::fprintf(stderr, "HEXAPANE_TRACE mapped %lld\n", static_cast<long long>(Now()));
        std::fprintf(stderr, "HEXAPANE_TRACE accessible %d %lld\n", QAccessible::isActive() ? 1 : 0,
                     static_cast<long long>(Now()));
      }
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
      // Once per key press, however far it travels up the widgets (a
      // shortcut's key is seen only as the override asked first).
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->timestamp() != lastKeyTime_ || key->key() != lastKey_) {
        lastKeyTime_ = key->timestamp();
        lastKey_ = key->key();
        std::fprintf(stderr, "HEXAPANE_TRACE key %d %lld %lld\n", key->key(),
                     static_cast<long long>(Now()), static_cast<long long>(CpuNs()));
      }
    } else if (event->type() == QEvent::Paint) {
      auto* viewport = qobject_cast<QWidget*>(watched);
      auto* view = viewport ? ItemView(viewport->parentWidget()) : nullptr;
      if (view && view->viewport() == viewport) Painted(view);
    }
    return false;
  }

 private:
  struct ModelState {
    bool awaitingRows = false;  // a listing began; no view has shown its rows yet
  };

  void Painted(QAbstractItemView* view) {
    auto* model = qobject_cast<FolderModel*>(view->model());
    if (model) Follow(model);
    const bool rows = view->model() && view->model()->rowCount(view->rootIndex()) > 0;
    // Written after this paint is done and flushed to the screen.
    if (rows && !painted_.contains(view)) {
      painted_.insert(view);
      const int n = int(painted_.size());
      Later([n] {
        std::fprintf(stderr, "HEXAPANE_TRACE rows_painted %d %lld\n", n,
                     static_cast<long long>(Now()));
      });
    }
    if (rows && model && models_[model].awaitingRows) {
      models_[model].awaitingRows = false;
      Later([] {
        std::fprintf(stderr, "HEXAPANE_TRACE rows_shown %lld\n", static_cast<long long>(Now()));
      });
    }
    dirty_.remove(view);
    Later([this] { CheckIdle(); });
  }

  void Follow(FolderModel* model) {
    if (models_.contains(model)) return;
    models_.insert(model, {});
    connect(model, &QObject::destroyed, this, [this, model] { models_.remove(model); });
    connect(model, &FolderModel::loadStarted, this, [this, model] {
      models_[model].awaitingRows = true;
      Changed(model);
    });
    const auto changed = [this, model] { Changed(model); };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this, model](const QModelIndex& from, const QModelIndex& to) {
              // Cells changed off screen are not painted again: not waited for.
              for (QAbstractItemView* v : ViewsOf(model)) {
                if (ShowsAny(v, from, to)) dirty_.insert(v);
              }
              Busy();
            });
    connect(model, &FolderModel::loadFinished, this, [this] { Later([this] { CheckIdle(); }); });
    connect(model, &FolderModel::sorted, this, [this] { Later([this] { CheckIdle(); }); });
    connect(model, &FolderModel::changesApplied, this, [this] { Later([this] { CheckIdle(); }); });
  }

  // Whether the view repaints a change of the cells from `from` to `to`:
  // Qt's views repaint the part of them that is on screen.
  static bool ShowsAny(QAbstractItemView* v, const QModelIndex& from, const QModelIndex& to) {
    const QRect area = v->viewport()->rect();
    // A table's cells between two corners lie between them.
    if (qobject_cast<QTableView*>(v))
      return area.intersects(v->visualRect(from) | v->visualRect(to));
    if (to.row() - from.row() > 4096) return true;
    for (int r = from.row(); r <= to.row(); ++r)
      for (int c = from.column(); c <= to.column(); ++c)
        if (area.intersects(v->visualRect(from.sibling(r, c)))) return true;
    return false;
  }

  QList<QAbstractItemView*> ViewsOf(FolderModel* model) const {
    QList<QAbstractItemView*> views;
    for (QAbstractItemView* v : AllViews()) {
      if (v->model() == model && v->isVisible()) views << v;
    }
    return views;
  }
  static QList<QAbstractItemView*> AllViews() {
    QList<QAbstractItemView*> views;
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* v = ItemView(w)) views << v;
    }
    return views;
  }
  // A view of rows: a header is an item view on the same model, but shows
  // the captions only and is not painted again for rows that change.
  static QAbstractItemView* ItemView(QWidget* w) {
    return qobject_cast<QHeaderView*>(w) ? nullptr : qobject_cast<QAbstractItemView*>(w);
  }

  void Changed(FolderModel* model) {
    for (QAbstractItemView* v : ViewsOf(model)) dirty_.insert(v);
    Busy();
  }

  void Busy() {
    if (!idle_) return;
    idle_ = false;
    std::fprintf(stderr, "HEXAPANE_TRACE busy %lld\n", static_cast<long long>(Now()));
  }

  void CheckIdle() {
    if (idle_ || models_.isEmpty()) return;
    for (auto it = models_.cbegin(); it != models_.cend(); ++it) {
      const FolderModel* m = it.key();
      if (m->CurrentState() != FolderModel::State::Idle || m->IsSorting()) return;
    }
    for (QAbstractItemView* v : dirty_) {
      if (v->isVisible()) return;
    }
    dirty_.clear();
    idle_ = true;
    std::fprintf(stderr, "HEXAPANE_TRACE idle %lld %lld\n", static_cast<long long>(Now()),
                 static_cast<long long>(CpuNs()));
  }

  template <class F>
  void Later(F f) {
    QMetaObject::invokeMethod(this, f, Qt::QueuedConnection);
  }

  bool mapped_ = false;
  bool idle_ = false;
  quint64 lastKeyTime_ = 0;
  int lastKey_ = 0;
  QSet<const QObject*> painted_;
  QSet<QAbstractItemView*> dirty_;
  QHash<FolderModel*, ModelState> models_;
  Pinger pinger_;  // last: pings only once the rest is there
};

}  // namespace

void InstallPaintTraceFromEnvironment() {
  if (qEnvironmentVariableIsEmpty("HEXAPANE_TRACE_PAINT")) return;
  qApp->installEventFilter(new PaintTrace(qApp));
}
