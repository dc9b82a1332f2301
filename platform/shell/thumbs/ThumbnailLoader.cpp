#include "platform/shell/thumbs/ThumbnailLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "platform/shell/core/FileUrl.h"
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

// Shrinks but never enlarges: for an edge of 100, a 128 × 64 picture becomes 100 × 50 and a 40 ×
// 30 one passes unchanged.
QImage FitDisplay(QImage image, int edge) {
  if (image.width() > edge || image.height() > edge)
    image = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

// What the worker saw of the file before making its picture.
struct Seen {
  struct stat st {};
  QByteArray uri;
  thumbcache::Flavor flavor = thumbcache::Flavor::Normal;
  bool inCache = false;
};

// A file written to in the second its time names may be written to again
// in that second, and a thumbnail of it would look valid ever after: such
// files get a picture, and the cache gets none.
constexpr qint64 kSettledNs = 2'000'000'000;

qint64 Ns(const struct timespec& t) {
  return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool Settled(const struct stat& st) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Ns(now) - Ns(st.st_mtim) >= kSettledNs;
}

// The first step, on a pool thread: the file, and its cached picture or
// failure. A result when that is all there is to do; nothing when the
// picture is to be made.
std::optional<Made> Look(const Job& job, ThumbnailLoader::Counters& count, Seen* seen) {
  if (::stat(job.path.constData(), &seen->st) != 0 || !S_ISREG(seen->st.st_mode)) return Made{};
  // A file the user may not read shows no picture, neither one cached
  // before nor one made now, and leaves nothing in the cache.
  if (::faccessat(AT_FDCWD, job.path.constData(), R_OK, AT_EACCESS) != 0) return Made{};
  seen->flavor = thumbcache::FlavorFor(job.edge);
  seen->uri = PathToFileUrl(job.path);
  seen->inCache = thumbcache::IsInsideCache(job.path);
  const qint64 mtime = seen->st.st_mtim.tv_sec;
  if (job.options.readCache && !seen->inCache) {
    QImage cached = thumbcache::Read(seen->uri, mtime, qint64(seen->st.st_size), seen->flavor);
    if (!cached.isNull()) {
      ++count.cacheHits;
      const QSize original = OriginalFromKeys(cached);
      return Made{FitDisplay(std::move(cached), job.edge), original};
    }
    if (thumbcache::HasFailure(seen->uri, mtime)) {
      ++count.cacheHits;
      return Made{};
    }
  }
  return std::nullopt;
}

// The last step: keeps the picture (or the failure) in the cache when the
// file stayed as it was while it was read, and fits it to the display.
Made Keep(const Job& job, const Seen& seen, Made made, ThumbnailLoader::Counters& count) {
  struct stat now {};
  const bool unchanged = ::stat(job.path.constData(), &now) == 0 &&
                         now.st_size == seen.st.st_size && Ns(now.st_mtim) == Ns(seen.st.st_mtim) &&
                         Settled(now);
  // Read while it was being written: shown, but not kept. The next look
  // (the folder's change notice brings it) reads the whole file.
  const bool keep = job.options.writeCache && !seen.inCache && unchanged;
  const qint64 mtime = seen.st.st_mtim.tv_sec;
  if (made.image.isNull()) {
    if (keep) thumbcache::WriteFailure(seen.uri, mtime);
    return {};
  }
  if (keep && thumbcache::Write(made.image, seen.uri, mtime, qint64(seen.st.st_size), made.original,
                                seen.flavor))
    ++count.cacheWrites;
  made.image = FitDisplay(std::move(made.image), job.edge);
  return made;
}

Made Decode(const Job& job, ThumbnailLoader::Counters& count, const std::atomic<bool>& cancelled) {
  ++count.decodes;
  thumbdecode::Decoded d = thumbdecode::DecodeFile(
      job.path, thumbcache::Edge(thumbcache::FlavorFor(job.edge)), cancelled);
  return {std::move(d.image), d.original};
}

Made RunThumbnailer(const Job& job, const Seen& seen, ThumbnailLoader::Counters& count,
                    const std::atomic<bool>& cancelled) {
  ++count.thumbnailerRuns;
  Made made;
  made.image =
      job.thumbnailers->Run(job.mime, job.path, seen.uri, thumbcache::Edge(seen.flavor), cancelled);
  return made;
}

// External thumbnailers are programs that may hang or take seconds: they
// run in a lane of their own, one at a time (each with its time limit),
// so that the pictures decoded in the process never wait behind them.
JobPool& ExternalLane() {
  // Never destroyed, as the shared pool.
  static JobPool* lane = new JobPool(1, JobPool::Threads::Lowered);
  return *lane;
}

}  // namespace

ThumbnailLoader::ThumbnailLoader(JobPool* pool, QObject* parent)
    : QObject(parent),
      pool_(pool ? pool : &SharedPool()),
      channel_(MakeChannel(this)),
      counters_(std::make_shared<Counters>()) {
  Thumbnailers::WhenInstalled([channel = channel_](std::shared_ptr<const Thumbnailers> read) {
    channel->PostTo(&ThumbnailLoader::InstalledRead, std::move(read));
  });
}

ThumbnailLoader::~ThumbnailLoader() {
  channel_->Close();
}

JobPool& ThumbnailLoader::SharedPool() {
  // Never destroyed: its threads may still be winding down as the process
  // exits; the job layer waits for them a bounded time.
  // A processor is left to the GUI thread, and the pool's threads give way
  // to it: pictures come in while the window keeps answering.
  static JobPool* pool = new JobPool(BackgroundThreadBudget(), JobPool::Threads::Lowered);
  return *pool;
}

void ThumbnailLoader::SetThumbnailers(std::shared_ptr<const Thumbnailers> t) {
  thumbnailers_ = std::move(t);
  chosen_ = true;
}

void ThumbnailLoader::InstalledRead(std::shared_ptr<const Thumbnailers> read) {
  if (!chosen_) thumbnailers_ = std::move(read);
  installedKnown_ = true;
  emit thumbnailersKnown();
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
                [job = std::move(job), ticket, channel = channel_, count = counters_, group,
                 priority](const std::atomic<bool>& cancelled) {
                  int expected = kQueued;
                  if (!ticket->compare_exchange_strong(expected, kStarted)) return;
                  if (cancelled.load() || channel->IsClosed()) return;
                  const auto deliver = [&](Made made) {
                    if (made.image.isNull()) ++count->failures;
                    channel->PostTo(&ThumbnailLoader::Deliver, quint64(group), job.path,
                                    std::move(made.image), made.original);
                  };
                  Seen seen;
                  if (std::optional<Made> done = Look(job, *count, &seen)) {
                    deliver(std::move(*done));
                    return;
                  }
                  if (thumbdecode::ReadableMimeTypes().contains(job.mime)) {
                    Made made = Decode(job, *count, cancelled);
                    if (cancelled.load()) return;
                    deliver(Keep(job, seen, std::move(made), *count));
                    return;
                  }
                  if (!job.thumbnailers || !job.thumbnailers->Handles(job.mime)) {
                    deliver({});
                    return;
                  }
                  ExternalLane().Submit(
                      group, priority,
                      [job, seen, channel, count, group](const std::atomic<bool>& cancelled) {
                        if (cancelled.load() || channel->IsClosed()) return;
                        Made made = RunThumbnailer(job, seen, *count, cancelled);
                        if (cancelled.load()) return;
                        made = Keep(job, seen, std::move(made), *count);
                        if (made.image.isNull()) ++count->failures;
                        channel->PostTo(&ThumbnailLoader::Deliver, quint64(group), job.path,
                                        std::move(made.image), made.original);
                      });
                });
  return ticket;
}

void ThumbnailLoader::CancelGroup(JobPool::Group group) {
  pool_->CancelGroup(group);
  ExternalLane().CancelGroup(group);
}

int ThumbnailLoader::Pending(JobPool::Group group) const {
  return pool_->Pending(group) + ExternalLane().Pending(group);
}

bool ThumbnailLoader::Withdraw(const Ticket& ticket) {
  int expected = kQueued;
  return ticket && ticket->compare_exchange_strong(expected, kWithdrawn);
}

void ThumbnailLoader::Deliver(quint64 group, QByteArray rawPath, QImage image, QSize original) {
  emit ready(group, rawPath, image, original);
}
