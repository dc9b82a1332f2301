/*
 * Watches the application's events from a filter on qApp and stamps two kinds of moments on
 * stderr: the first exposed window and each item view's first paint with rows. The filter lets
 * events through unchanged, and qApp owns it.
 */
#include "app/PaintTrace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSet>
#include <QWindow>
#include <chrono>
#include <cstdio>

namespace {

qint64 Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class PaintTrace : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mapped_) {
      auto* window = qobject_cast<QWindow*>(watched);
      // Qt also sends Expose when a window stops being visible, so the event type alone does not
      // prove it is on screen.
      if (window && window->isExposed()) {
        mapped_ = true;
        std::fprintf(stderr, "HEXAPANE_TRACE mapped %lld\n", static_cast<long long>(Now()));
      }
    } else if (event->type() == QEvent::Paint) {
      auto* viewport = qobject_cast<QWidget*>(watched);
      auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
      // A view painted while still empty is not recorded, so a later paint with rows can count.
      if (view && view->viewport() == viewport && view->model() &&
          view->model()->rowCount(view->rootIndex()) > 0 && !painted_.contains(view)) {
        painted_.insert(view);
        // Written after this paint is done and flushed to the screen.
        const int n = int(painted_.size());
        // The filter runs before the widget paints, so a direct write would stamp too early.
        QMetaObject::invokeMethod(
            this,
            [n] {
              std::fprintf(stderr, "HEXAPANE_TRACE rows_painted %d %lld\n", n,
                           static_cast<long long>(Now()));
            },
            Qt::QueuedConnection);
      }
    }
    return false;
  }

 private:
  bool mapped_ = false;
  QSet<const QObject*> painted_;
};

}  // namespace

void InstallPaintTraceFromEnvironment() {
  if (qEnvironmentVariableIsEmpty("HEXAPANE_TRACE_PAINT")) return;
  qApp->installEventFilter(new PaintTrace(qApp));
}
