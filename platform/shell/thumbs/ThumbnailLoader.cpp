#include "platform/shell/thumbs/ThumbnailLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QThread>

#include "platform/shell/thumbs/ImageDecode.h"
#include "platform/shell/thumbs/ThumbnailCache.h"
#include "platform/shell/thumbs/Thumbnailers.h"

namespace {

enum TicketState { kQueued, kStarted, kWithdrawn };

struct Job {
  QByteArray path;
  QString mime;
  int edge = 0;
  ThumbnailLoader::Options options;
  std::shared_ptr<const Thumbnailers> thumbnailers;
};

struct Made {
  QImage image;
  QSize original;
};

QSize OriginalFromKeys(const QImage& thumb) {
  bool okW = false, okH = false;
  const int w = thumb.text(QStringLiteral("Thumb::Image::Width")).toInt(&okW);
  const int h = thumb.text(QStringLiteral("Thumb::Image::Height")).toInt(&okH);
  return okW && okH && w > 0 && h > 0 ? QSize(w, h) : QSize();
}

QImage FitDisplay(QImage image, int edge) {
  if (image.width() > edge || image.height() > edge)
    image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Runs on a pool thread: cache, decode or thumbnailer, cache write.
Made MakeThumbnail(const Job& job, ThumbnailLoader::Counters& count,
                   const std::atomic<bool>& cancelled) {
  struct stat st {};
  if (::stat(job.path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const qint64 mtime = st.st_mtim.tv_sec;
  const thumbcache::Flavor flavor = thumbcache::FlavorFor(job.edge);
  const int cacheEdge = thumbcache::Edge(flavor);
  const QByteArray uri = thumbcache::FileUri(job.path);
  const bool inCache = thumbcache::IsInsideCache(job.path);

  if (job.options.readCache && !inCache) {
    QImage cached = thumbcache::Read(uri, mtime, flavor);
    if (!cached.isNull()) {
      ++count.cacheHits;
      const QSize original = OriginalFromKeys(cached);
      return {FitDisplay(std::move(cached), job.edge), original};
    }
    if (thumbcache::HasFailure(uri, mtime)) {
      ++count.cacheHits;
      return {};
    }
  }
  if (cancelled.load()) return {};

  Made made;
  if (thumbdecode::ReadableMimeTypes().contains(job.mime)) {
    ++count.decodes;
    thumbdecode::Decoded d = thumbdecode::DecodeFile(job.path, cacheEdge, cancelled);
    made = {std::move(d.image), d.original};
  } else if (job.thumbnailers && job.thumbnailers->Handles(job.mime)) {
    ++count.thumbnailerRuns;
    made.image = job.thumbnailers->Run(job.mime, job.path, uri, cacheEdge, cancelled);
  } else {
    return {};
  }
  if (cancelled.load()) return {};

  // Pictures of folders the user cannot write to (read-only media, system
  // folders) are not kept: they would fill the cache for good.
  const QByteArray dir = job.path.left(job.path.lastIndexOf('/') + 1);
  const bool keep = job.options.writeCache && !inCache && ::access(dir.constData(), W_OK) == 0;
  if (made.image.isNull()) {
    if (keep) thumbcache::WriteFailure(uri, mtime);
    return {};
  }
  if (keep && thumbcache::Write(made.image, uri, mtime, qint64(st.st_size), made.original, flavor))
    ++count.cacheWrites;
  made.image = FitDisplay(std::move(made.image), job.edge);
  return made;
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(JobPool* pool, QObject* parent)
    : QObject(parent),
      pool_(pool ? pool : &SharedPool()),
      channel_(MakeChannel(this)),
      counters_(std::make_shared<Counters>()),
      thumbnailers_(Thumbnailers::Load()) {}

ThumbnailLoader::~ThumbnailLoader() {
  channel_->Close();
}

JobPool& ThumbnailLoader::SharedPool() {
  // Never destroyed: its threads may still be winding down as the process
  // exits; the job layer waits for them a bounded time.
  static JobPool* pool = new JobPool(std::max(2, QThread::idealThreadCount()));
  return *pool;
}

void ThumbnailLoader::SetThumbnailers(std::shared_ptr<const Thumbnailers> t) {
  thumbnailers_ = std::move(t);
}

bool ThumbnailLoader::CanThumbnail(const QString& mime) const {
  return thumbdecode::ReadableMimeTypes().contains(mime) ||
         (thumbnailers_ && thumbnailers_->Handles(mime));
}

ThumbnailLoader::Ticket ThumbnailLoader::Request(JobPool::Group group, int priority,
                                                 const QByteArray& rawPath, const QString& mime,
                                                 int edge) {
  auto ticket = std::make_shared<std::atomic<int>>(kQueued);
  Job job{rawPath, mime, std::max(16, edge), options_, thumbnailers_};
  pool_->Submit(group, priority,
                [job = std::move(job), ticket, channel = channel_, count = counters_,
                 group](const std::atomic<bool>& cancelled) {
                  int expected = kQueued;
                  if (!ticket->compare_exchange_strong(expected, kStarted)) return;
                  if (cancelled.load() || channel->IsClosed()) return;
                  Made made = MakeThumbnail(job, *count, cancelled);
                  if (cancelled.load()) return;
                  if (made.image.isNull()) ++count->failures;
                  channel->PostTo(&ThumbnailLoader::Deliver, quint64(group), job.path,
                                  std::move(made.image), made.original);
                });
  return ticket;
}

bool ThumbnailLoader::Withdraw(const Ticket& ticket) {
  int expected = kQueued;
  return ticket && ticket->compare_exchange_strong(expected, kWithdrawn);
}

void ThumbnailLoader::Deliver(quint64 group, QByteArray rawPath, QImage image, QSize original) {
  emit ready(group, rawPath, image, original);
}
