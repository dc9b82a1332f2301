#pragma once
// ThumbnailLoader: makes thumbnails on the bounded job pool. A request names
// a file, its MIME type and the edge of the box to fit; the worker reads the
// freedesktop cache first, else decodes the image at that size (or hands
// the file to a freedesktop thumbnailer, in a lane of their own, one at a
// time, so that a stuck one holds up no picture), writes the cache, and
// posts the picture back as a QImage. A null picture means "no thumbnail":
// the view keeps the type icon.
//
// A file the user cannot read gets no picture and leaves nothing in the
// cache, not even a failure. A file that changed while it was read, or
// was written to in the last two seconds (a write later in that second
// would leave the cached picture's keys matching), gets its picture but
// none in the cache.
//
// Requests belong to a group (one per folder shown): cancelling the group
// drops its queued work at once. A single request that was not started yet
// can be withdrawn (scrolled out of sight) and asked again later with
// another priority. GUI thread only; the workers touch nothing of this object.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/shell/jobs/Jobs.h"

class Thumbnailers;

class ThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  // A request's state, shared with its job: queued, started or withdrawn.
  using Ticket = std::shared_ptr<std::atomic<int>>;

  // What the workers did, for tests and the benchmark.
  struct Counters {
    std::atomic<int> decodes{0};      // images decoded by the image plugins
    std::atomic<int> cacheHits{0};    // thumbnails read from the cache
    std::atomic<int> cacheWrites{0};  // thumbnails written to the cache
    std::atomic<int> thumbnailerRuns{0};
    std::atomic<int> failures{0};  // files that gave no thumbnail
  };

  struct Options {
    bool readCache = true;
    bool writeCache = true;
  };

  // `pool` must outlive the loader; none: the pool all panes share.
  explicit ThumbnailLoader(JobPool* pool = nullptr, QObject* parent = nullptr);
  ~ThumbnailLoader() override;

  static JobPool& SharedPool();

  void SetOptions(Options o) { options_ = o; }
  // Uses these thumbnailers instead of the installed ones.
  void SetThumbnailers(std::shared_ptr<const Thumbnailers> t);
  // True when files of this type can get a thumbnail. Until the installed
  // thumbnailers are known (thumbnailersKnown), only pictures can.
  bool CanThumbnail(const QString& mime) const;
  bool ThumbnailersKnown() const { return installedKnown_; }

  // Asks for the thumbnail of the file at `rawPath`, fitting `edge` × `edge`
  // device pixels. Higher priorities run first.
  Ticket Request(JobPool::Group group, int priority, const QByteArray& rawPath, const QString& mime,
                 int edge);
  // Takes back a request that has not started; false when it runs or ran
  // (its result will come).
  static bool Withdraw(const Ticket& ticket);
  void CancelGroup(JobPool::Group group);
  int Pending(JobPool::Group group) const;
  JobPool* Pool() const { return pool_; }
  const Counters& Count() const { return *counters_; }

 signals:
  // The result of a request: `image` null when the file has no thumbnail;
  // `original` the picture's size when known.
  void ready(quint64 group, const QByteArray& rawPath, const QImage& image, const QSize& original);
  // The installed thumbnailers were read (once per process, on a worker):
  // types that only they handle can get thumbnails from now on.
  void thumbnailersKnown();

 private:
  void Deliver(quint64 group, QByteArray rawPath, QImage image, QSize original);
  void InstalledRead(std::shared_ptr<const Thumbnailers> read);

  JobPool* pool_;
  std::shared_ptr<JobChannel> channel_;
  std::shared_ptr<Counters> counters_;
  std::shared_ptr<const Thumbnailers> thumbnailers_;
  bool chosen_ = false;  // SetThumbnailers was called: the installed ones are not used
  bool installedKnown_ = false;
  Options options_;
};
