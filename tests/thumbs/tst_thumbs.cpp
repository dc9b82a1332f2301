// Thumbnails: decoding at the target size and orientation, broken and huge
// images, the freedesktop cache (reuse, renewal on change, its keys and
// mode), freedesktop thumbnailers (read once per process), cancelling a
// folder's work, and a pool that leaves the GUI thread its processor.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/shell/core/FileUrl.h"
#include "platform/shell/thumbs/ThumbnailCache.h"
#include "platform/shell/thumbs/ThumbnailLoader.h"
#include "platform/shell/thumbs/Thumbnailers.h"

#include "Gate.h"

using namespace std::chrono_literals;

namespace {

// Left half red, right half blue: shows which way a picture was turned.
QImage TwoColors(QSize size) {
  // Half the width is an integer division, so an odd width gives blue the extra column. At 400 x
  // 200, columns 0 to 199 are red and 200 to 399 blue. The tests sample one point in each half to
  // see which side went where.
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::blue);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width() / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
  return image;
}

// Goes through a memory buffer so that tests can cut, patch or extend the bytes before they reach
// a file. Text keys set on the image travel with it into a PNG, which the cache tests use to plant
// thumbnails with chosen keys.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(image);
  return bytes;
}

// A JPEG with an EXIF APP1 segment whose Orientation tag is `orientation`.
QByteArray JpegWithOrientation(const QImage& image, quint16 orientation) {
  QByteArray jpeg = Encode(image, "jpeg");
  // The length is given because the literal holds NUL bytes: built from the bare pointer, the
  // array would end at the first one. The same goes for the other literals here.
  QByteArray tiff("MM\0\x2A\0\0\0\x08", 8);           // big-endian, first IFD at 8
  tiff += QByteArray("\0\x01", 2);                    // one entry
  tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, count 1
  // The value sits at the front of its four-byte field, high byte first. Orientation 6 becomes 00
  // 06, and the two padding bytes after it fill the field.
  tiff += char(orientation >> 8);
  tiff += char(orientation & 0xFF);
  tiff += QByteArray(2, '\0');  // value padding
  tiff += QByteArray(4, '\0');  // no next IFD
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
  // The segment's length counts its own two bytes but not the FF E1 marker. Here the TIFF part is
  // 26 bytes, the payload with its Exif prefix 32, and the length 34, stored as 00 22.
  const int length = int(payload.size()) + 2;
  QByteArray app1("\xFF\xE1", 2);
  app1 += char(length >> 8);
  app1 += char(length & 0xFF);
  app1 += payload;
  jpeg.insert(2, app1);  // right after SOI
  return jpeg;
}

// A PNG header claiming a picture far too large to decode.
QByteArray HugePngHeader() {
  QByteArray png = Encode(QImage(QSize(1, 1), QImage::Format_RGB32), "png");
  // IHDR's width and height start at byte 16; the CRC no longer matches,
  // which a careful decoder must survive too.
  const quint32 side = 100000;
  // Byte 16 follows the 8-byte signature, the chunk's 4-byte length and its 4-byte type. 100000 is
  // 0x000186A0, so both fields become 00 01 86 A0, the width in bytes 16 to 19 and the height in
  // 20 to 23.
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) png[16 + i * 4 + b] = char((side >> (24 - 8 * b)) & 0xFF);
  return png;
}

// False when the file can't be opened or takes fewer bytes than given. The file is flushed and
// closed on return, so a time set with SetMTime after this call is not overwritten by a late
// write.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Sets access and modification time to a whole second, which the tests can then compare with the
// Thumb::MTime key. A failing QVERIFY marks the test as failed but returns from this helper alone;
// the caller goes on.
void SetMTime(const QString& path, qint64 seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
}

// The bounds are loose because JPEG coding and scaling shift the colors a little. Pure green, used
// for planted thumbnails, passes neither this nor IsBlue.
bool IsRed(QRgb c) {
  return qRed(c) > 180 && qBlue(c) < 80;
}
bool IsBlue(QRgb c) {
  return qBlue(c) > 180 && qRed(c) < 80;
}

// The CRC of a PNG chunk (type and data), as libpng checks it.
quint32 PngCrc(const QByteArray& bytes) {
  // CRC-32 computed bit by bit without a table, low bit first. It starts from all ones and is
  // inverted at the end, as the PNG format asks.
  quint32 crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    crc ^= quint8(ch);
    // The subtraction turns the low bit into a mask: 0 - 1 wraps to all ones and lets the
    // polynomial through, 0 - 0 leaves zero and makes the step a plain shift.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Puts together length, type, data and CRC. The length counts the data alone, while the CRC covers
// type and data, so 5 bytes of data make a chunk of 4 + 4 + 5 + 4 = 17 bytes.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data) {
  const auto be32 = [](quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
  };
  return be32(quint32(data.size())) + type + data + be32(PngCrc(type + data));
}

// A PNG whose text keys come after its pixels, as some writers put them.
QByteArray PngWithKeysAtTheEnd(const QImage& image, const QMap<QString, QString>& keys) {
  // Worked on as a copy, since setText changes the image. The keys are to come from the chunks
  // added below, behind the pixels, and not from the image writer, which would choose their place
  // itself.
  QImage bare = image;
  for (const QString& k : bare.textKeys()) bare.setText(k, QString());
  QByteArray png = Encode(bare, "png");
  QByteArray texts;
  // A tEXt chunk holds the key, a NUL and the value, in Latin-1. QMap walks its keys in sorted
  // order, so Thumb::MTime and Thumb::Size come before Thumb::URI.
  for (auto it = keys.begin(); it != keys.end(); ++it)
    texts += PngChunk("tEXt", it.key().toLatin1() + '\0' + it.value().toLatin1());
  // IEND has no data, so it is exactly 12 bytes: length, type and CRC. Inserting that far from the
  // end puts the texts after the last pixel data and still inside the picture.
  png.insert(png.size() - 12, texts);  // before IEND
  return png;
}

// Tells two outcomes apart: `arrived` false means that no answer came in time, `arrived` true with
// a null image means that the loader answered without a picture.
struct Result {
  bool arrived = false;
  QImage image;
  QSize original;
};

// Asks for one thumbnail and waits up to ten seconds for the answer. The spy exists before the
// request, so the signal can't slip by unseen, and its wait runs the event loop. The picture is
// the signal's third argument and the original size its fourth. A fresh group keeps the calls
// apart.
Result Load(ThumbnailLoader& loader, const QString& path, const QString& mime, int edge = 128) {
  QSignalSpy spy(&loader, &ThumbnailLoader::ready);
  const JobPool::Group group = JobPool::NewGroup();
  loader.Request(group, 0, QFile::encodeName(path), mime, edge);
  Result r;
  if (!spy.wait(10000)) return r;
  r.arrived = true;
  r.image = spy.at(0).at(2).value<QImage>();
  r.original = spy.at(0).at(3).toSize();
  return r;
}

// Runs as another user while it lives, when the test runs as root: root
// reads and writes everything, so what a user cannot read or write shows
// only as someone else. The given folders become that user's. Every thread
// of the process changes with it (the pool's too).
class AsUser {
 public:
  static constexpr uid_t kNobody = 65534;
  // Without root there is nothing to give up, and the object does nothing at all. With root, the
  // folders must change owner before the ids do, because an ordinary user can't hand files to
  // someone else.
  explicit AsUser(const QStringList& folders) {
    if (::geteuid() != 0) return;
    for (const QString& f : folders) Chown(QFile::encodeName(f));
    // Real and effective ids both (access(2) asks with the real ones); the
    // saved ones stay root's, to come back.
    active_ = ::setresgid(kNobody, kNobody, 0) == 0 && ::setresuid(kNobody, kNobody, 0) == 0;
  }
  ~AsUser() {
    if (!active_) return;
    // The user id comes back first, the reverse of the constructor's order, because setting the
    // group ids needs root again. Failing here ends the program: the tests that follow would
    // otherwise run as the wrong user.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) qFatal("cannot become root again");
  }
  // False only when the process is root and could not become the other user. A test run by an
  // ordinary user passes, since that user is already refused what the file modes forbid.
  bool Ok() const { return active_ || ::geteuid() != 0; }

 private:
  static void Chown(const QByteArray& path) {
    struct stat st;
    // Neither lstat nor lchown follows a link, so a link inside the folder changes owner itself
    // and its target stays as it was. A linked directory isn't entered either, which keeps the
    // recursion inside the given tree. Hidden entries are included.
    if (::lstat(path.constData(), &st) != 0) return;
    if (::lchown(path.constData(), kNobody, kNobody) != 0) return;
    if (!S_ISDIR(st.st_mode)) return;
    for (const QString& name :
         QDir(QFile::decodeName(path))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      Chown(path + '/' + QFile::encodeName(name));
  }
  bool active_ = false;
};

// The text chunks of a PNG, in order: type and "key=value".
QStringList TextChunks(const QByteArray& png) {
  QStringList out;
  // Starts behind the 8-byte signature and goes on while at least an empty chunk's 12 bytes
  // remain. A chunk with 5 bytes of data moves the position by 17.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    // The casts to quint8 come first because char may be signed: a byte such as 0x86 would
    // otherwise widen to a negative number and spoil the higher bytes.
    const quint32 length = (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
                           (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    const QByteArray type = png.mid(at + 4, 4);
    if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
      QByteArray data = png.mid(at + 8, length);
      data.replace('\0', '=');
      // A tEXt chunk is listed whole, its NUL shown as "=". For zTXt and iTXt only the key is
      // kept, because what follows it isn't plain "value" text; the type in front is enough for a
      // test to notice them.
      out << QString::fromLatin1(type + ' ' +
                                 (type == "tEXt" ? data : data.left(data.indexOf('='))));
    }
    at += 12 + qsizetype(length);
  }
  return out;
}

}  // namespace

// Qt Test runs the private slots in the order declared here, so the order matters where a comment
// says so. A slot ending in _data supplies the rows for the test of the same name. The cache is
// emptied between rows but files_ is not, so a test that reuses a name must write the file again.
class TestThumbs : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  // First: no loader has asked for the installed thumbnailers before.
  void installedThumbnailersAreReadOnceAndArriveWhenRead();
  void sharedPoolLeavesAProcessorAndGivesWay();
  void decodesAtSizeAndOrientation_data();
  void decodesAtSizeAndOrientation();
  void cacheReusedUntilFileChanges();
  void cacheFileCarriesKeysAndPrivateMode();
  void cachedThumbnailHoldsWhileItsKeysMatch_data();
  void cachedThumbnailHoldsWhileItsKeysMatch();
  void plantedThumbnailsAreNotTaken_data();
  void plantedThumbnailsAreNotTaken();
  void nothingCachedForFilesInsideTheCache();
  void thumbnailersRunWithArgumentsAndCheckedOutput();
  void cancellingAGroupRunsNoneOfItsQueuedJobs();
  void chunkWrittenPictureNeverLeavesATruncatedThumbnail_data();
  void chunkWrittenPictureNeverLeavesATruncatedThumbnail();
  void fileChangedWhileReadIsNotCached();
  void whatTheUserCannotReadLeavesNothing_data();
  void whatTheUserCannotReadLeavesNothing();
  void stuckThumbnailerHoldsUpNoPicture();
  void keysAreTextChunksGLibReads();
  void largerScreensGetLargerFlavors_data();
  void largerScreensGetLargerFlavors();
  void cacheFoldersAreMadePrivate();

 private:
  QTemporaryDir cache_;
  QTemporaryDir files_;
  QTemporaryDir data_;  // $XDG_DATA_HOME, with one installed thumbnailer
  // Two threads, shared by the loaders of most tests. Loaders get its address and must not outlive
  // it, which holds because they are locals of the tests. Declared last, it is destroyed first,
  // before the temporary folders are removed.
  JobPool pool_{2};
};

// Both variables must be set before the first loader is made, since the installed thumbnailers are
// read once per process and the cache would otherwise be looked for in the user's own home. The
// entry claims a MIME type of its own, so the test can tell it from whatever the machine has
// installed.
void TestThumbs::initTestCase() {
  QVERIFY(cache_.isValid() && files_.isValid() && data_.isValid());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
  QVERIFY(QDir().mkpath(data_.filePath("thumbnailers")));
  QVERIFY(WriteFile(data_.filePath("thumbnailers/hexapane-test.thumbnailer"),
                    "[Thumbnailer Entry]\nExec=cp %i %o\nMimeType=application/x-hexapane-test;\n"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(data_.path()));
}

// Runs before each test and before each data row, so cache hits, writes and file counts start from
// nothing. The folder may be absent, as on the first call, and the result is therefore not
// checked.
void TestThumbs::init() {
  QDir(cache_.path() + "/thumbnails").removeRecursively();
}

void TestThumbs::installedThumbnailersAreReadOnceAndArriveWhenRead() {
  // Six panes start together: each asks, the files are read once, off this
  // thread, and each pane learns of them when they are read.
  const QString mime = QStringLiteral("application/x-hexapane-test");
  // Loaders and spies are held by pointer because QObjects can't be moved when a vector grows, and
  // because a spy stays tied to the address of its loader. The spies are declared second and go
  // first.
  std::vector<std::unique_ptr<ThumbnailLoader>> panes;
  std::vector<std::unique_ptr<QSignalSpy>> known;
  for (int i = 0; i < 6; ++i) {
    panes.push_back(std::make_unique<ThumbnailLoader>(&pool_));
    ThumbnailLoader& pane = *panes.back();
    known.push_back(std::make_unique<QSignalSpy>(&pane, &ThumbnailLoader::thumbnailersKnown));
    // No event loop runs between making the loader and these checks, so they see it before any
    // news from the pool is handled. They hold in the later rounds too, even if the reading has
    // finished by then.
    QVERIFY(!pane.ThumbnailersKnown());
    QVERIFY(!pane.CanThumbnail(mime));
    QVERIFY(pane.CanThumbnail("image/png"));  // pictures need no thumbnailer
  }
  // QTRY_COMPARE keeps the event loop running while it waits, which lets the signals arrive. A
  // count of exactly 1 also shows that a pane isn't told twice.
  for (const auto& spy : known) QTRY_COMPARE(spy->count(), 1);
  for (const auto& pane : panes) QVERIFY(pane->CanThumbnail(mime));
  QCOMPARE(Thumbnailers::InstalledReads(), 1);
  // A pane opened later gets them as well, without a reading of its own.
  ThumbnailLoader later(&pool_);
  // Even with the files long read, a new loader doesn't know them at once: it learns of them
  // through the event loop like the first six. The count of readings must stay at 1.
  QVERIFY(!later.ThumbnailersKnown());
  QTRY_VERIFY(later.ThumbnailersKnown());
  QVERIFY(later.CanThumbnail(mime));
  QCOMPARE(Thumbnailers::InstalledReads(), 1);
}

void TestThumbs::sharedPoolLeavesAProcessorAndGivesWay() {
  JobPool& pool = ThumbnailLoader::SharedPool();
  // May be 0 when the number can't be found out; the expected size is then max(1, -1) = 1. With 8
  // processors it is 7 threads, and the 10 jobs below leave 3 waiting.
  const int processors = int(std::thread::hardware_concurrency());
  QCOMPARE(pool.MaxThreads(), std::max(1, processors - 1));
  // As many jobs as processors and more, held until all that can run do.
  std::mutex m;
  // Everything declared here is shared with the jobs by reference and guarded by `m`. These are
  // locals, so the function waits for the pool to be idle before it reads the totals and returns.
  std::condition_variable cv;
  int running = 0, most = 0;
  bool release = false;
  std::vector<int> nice;
  // getpriority can return -1 as a true nice value, so errno alone tells a failure, and it must be
  // cleared before the call.
  errno = 0;
  const int base = ::getpriority(PRIO_PROCESS, ::getpid());
  QCOMPARE(errno, 0);
  const JobPool::Group group = JobPool::NewGroup();
  for (int i = 0; i < processors + 2; ++i) {
    pool.Submit(group, 0, [&](const std::atomic<bool>&) {
      std::unique_lock lock(m);
      // On Linux nice values belong to threads, and a thread id given with PRIO_PROCESS asks for
      // that one thread. The process id above gives the main thread's value to compare with.
      nice.push_back(::getpriority(PRIO_PROCESS, id_t(::gettid())));
      most = std::max(most, ++running);
      cv.notify_all();
      // Waiting lets go of the mutex, so further jobs can enter and be counted while this one is
      // held. Jobs that start after the release find the flag set and pass straight through.
      cv.wait(lock, [&] { return release; });
      --running;
    });
  }
  {
    std::unique_lock lock(m);
    // Waits until the pool is full, which proves that it reaches its limit; `most` later proves
    // that it never went beyond. The lock is dropped at the end of this block, because the held
    // jobs need it to finish.
    QVERIFY(cv.wait_for(lock, 10s, [&] { return running == pool.MaxThreads(); }));
    release = true;
    cv.notify_all();
  }
  QVERIFY(pool.WaitIdle(10s));
  QCOMPARE(most, pool.MaxThreads());
  QCOMPARE(int(nice.size()), processors + 2);
  // Pool threads run 10 nicer than the process, with 19 as the ceiling: a base of 0 gives 10, a
  // base of 12 gives 19 and not 22.
  for (int n : nice) QCOMPARE(n, std::min(19, base + 10));
}

void TestThumbs::decodesAtSizeAndOrientation_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("mime");
  QTest::addColumn<int>("edge");
  QTest::addColumn<QSize>("size");      // of the thumbnail; invalid: none
  QTest::addColumn<QSize>("original");  // upright
  QTest::addColumn<bool>("redOnTop");   // else red on the left

  // Twice as wide as high, so the long side meets the edge and the other is half of it: 128 x 64
  // for an edge of 128. The original size must come through unscaled.
  const QImage wide = TwoColors({400, 200});
  QTest::newRow("jpeg") << Encode(wide, "jpeg") << "image/jpeg" << 128 << QSize(128, 64)
                        << QSize(400, 200) << false;
  QTest::newRow("png, display edge smaller than the cache's")
      << Encode(wide, "png") << "image/png" << 96 << QSize(96, 48) << QSize(400, 200) << false;
  QTest::newRow("large flavor") << Encode(TwoColors({1000, 500}), "png") << "image/png" << 256
                                << QSize(256, 128) << QSize(1000, 500) << false;
  QTest::newRow("small picture is not enlarged")
      << Encode(TwoColors({40, 20}), "png") << "image/png" << 128 << QSize(40, 20) << QSize(40, 20)
      << false;
  // Orientation 6 means that the stored left column is the top row of the upright picture. Red
  // therefore moves from the left to the top, and both sizes swap: 400 x 200 is reported as 200 x
  // 400 and shown as 64 x 128.
  QTest::newRow("exif turned a quarter clockwise")
      << JpegWithOrientation(wide, 6) << "image/jpeg" << 128 << QSize(64, 128) << QSize(200, 400)
      << true;
  const QByteArray png = Encode(wide, "png");
  // Half the bytes keep the header whole, so the size is known but pixels are missing. The
  // expected answer is no picture, not a partly filled one.
  QTest::newRow("truncated png") << png.left(png.size() / 2) << "image/png" << 128 << QSize()
                                 << QSize() << false;
  QTest::newRow("jpeg cut inside its header")
      << Encode(wide, "jpeg").left(60) << "image/jpeg" << 128 << QSize() << QSize() << false;
  QTest::newRow("huge declared size")
      << HugePngHeader() << "image/png" << 128 << QSize() << QSize() << false;
  QTest::newRow("not an image at all")
      << QByteArray("hello") << "image/png" << 128 << QSize() << QSize() << false;
}

void TestThumbs::decodesAtSizeAndOrientation() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, mime);
  QFETCH(int, edge);
  QFETCH(QSize, size);
  QFETCH(QSize, original);
  QFETCH(bool, redOnTop);
  const QString path = files_.filePath(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(WriteFile(path, bytes));
  ThumbnailLoader loader(&pool_);
  const Result r = Load(loader, path, mime, edge);
  QVERIFY(r.arrived);
  // An invalid size marks the rows that can't be decoded. The loader must still answer, with a
  // null image, and count one failure; silence would leave a caller waiting.
  if (!size.isValid()) {
    QVERIFY(r.image.isNull());
    QCOMPARE(loader.Count().failures.load(), 1);
    return;
  }
  QCOMPARE(r.image.size(), size);
  QCOMPARE(r.original, original);
  const QImage img = r.image.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  if (redOnTop) {
    // The points lie an eighth in from the ends, well away from the middle where scaling blends
    // the colors. For 64 x 128 they are (32, 16) and (32, 112).
    QVERIFY(IsRed(img.pixel(w / 2, h / 8)));
    QVERIFY(IsBlue(img.pixel(w / 2, h * 7 / 8)));
  } else {
    QVERIFY(IsRed(img.pixel(w / 8, h / 2)));
    QVERIFY(IsBlue(img.pixel(w * 7 / 8, h / 2)));
  }
}

void TestThumbs::cacheReusedUntilFileChanges() {
  const QString path = files_.filePath("photo.jpg");
  QVERIFY(WriteFile(path, Encode(TwoColors({300, 200}), "jpeg")));
  SetMTime(path, 1700000000);
  ThumbnailLoader loader(&pool_);
  // 200 * 128 / 300 is 85.33, so the short side is 85. The first request has nothing to reuse: it
  // costs one decoding and leaves one file in the cache.
  QCOMPARE(Load(loader, path, "image/jpeg").image.size(), QSize(128, 85));
  QCOMPARE(loader.Count().decodes.load(), 1);
  QCOMPARE(loader.Count().cacheWrites.load(), 1);

  // Unchanged: read back from the cache, another loader (another program) alike.
  ThumbnailLoader other(&pool_);
  // The counters belong to a loader, so `other` starts at zero. No decoding and one hit show that
  // the picture came from the file the first loader wrote, not from its memory.
  QCOMPARE(Load(other, path, "image/jpeg").image.size(), QSize(128, 85));
  QCOMPARE(other.Count().decodes.load(), 0);
  QCOMPARE(other.Count().cacheHits.load(), 1);

  // Changed (a new mtime): decoded again, and the new picture replaces the old.
  QVERIFY(WriteFile(path, Encode(TwoColors({200, 300}), "jpeg")));
  SetMTime(path, 1700000100);
  QCOMPARE(Load(other, path, "image/jpeg").image.size(), QSize(85, 128));
  QCOMPARE(other.Count().decodes.load(), 1);
  const QByteArray uri = PathToFileUrl(QFile::encodeName(path));
  const qint64 size = QFileInfo(path).size();
  // Asks the cache directly with the new time and size. The question with the old time must fail,
  // because the renewed thumbnail took the place of the old one under the same URI and flavor.
  QCOMPARE(thumbcache::Read(uri, 1700000100, size, thumbcache::Flavor::Normal).size(),
           QSize(85, 128));
  QVERIFY(thumbcache::Read(uri, 1700000000, size, thumbcache::Flavor::Normal).isNull());

  // A broken file is remembered as failed until it changes (once it has
  // settled: one written to just now may be half-written).
  const QString broken = files_.filePath("broken.png");
  QVERIFY(WriteFile(broken, "not a png"));
  SetMTime(broken, 1700000200);
  QVERIFY(Load(loader, broken, "image/png").image.isNull());
  // Taken after the first attempt, whatever that cost. The second attempt must leave it unchanged
  // and still answer with a null image.
  const int decodes = loader.Count().decodes.load();
  QVERIFY(Load(loader, broken, "image/png").image.isNull());
  QCOMPARE(loader.Count().decodes.load(), decodes);
}

void TestThumbs::cacheFileCarriesKeysAndPrivateMode() {
  const QString path = files_.filePath("name with space #1.png");
  QVERIFY(WriteFile(path, Encode(TwoColors({200, 100}), "png")));
  SetMTime(path, 1600000000);
  ThumbnailLoader loader(&pool_);
  QVERIFY(!Load(loader, path, "image/png").image.isNull());

  // Built by hand as a check on PathToFileUrl, since the file's name in the cache is a hash of
  // this text. One character escaped differently would give another name, and other programs would
  // not find the thumbnail.
  const QByteArray uri =
      "file://" + QFile::encodeName(path).replace(" ", "%20").replace("#", "%23");
  QCOMPARE(PathToFileUrl(QFile::encodeName(path)), uri);
  const QString file = cache_.path() + "/thumbnails/normal/" +
                       QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
  QImageReader reader(file);
  QCOMPARE(reader.format(), QByteArray("png"));
  const QImage thumb = reader.read();
  QCOMPARE(thumb.text("Thumb::URI").toUtf8(), uri);
  QCOMPARE(thumb.text("Thumb::MTime"), QString("1600000000"));
  QCOMPARE(thumb.size(), QSize(128, 64));
  struct stat st {};
  QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
  // The mask leaves the permission bits and drops the file type. Readable by its owner alone: a
  // thumbnail can show what the original's own mode hides.
  QCOMPARE(st.st_mode & 0777, 0600u);
  // No temporary file is left beside it.
  QCOMPARE(QDir(cache_.path() + "/thumbnails/normal").entryList(QDir::Files).size(), 1);
}

void TestThumbs::cachedThumbnailHoldsWhileItsKeysMatch_data() {
  QTest::addColumn<QString>("uri");    // "own" or "other"
  QTest::addColumn<QString>("mtime");  // "same", "older" or "absent"
  QTest::addColumn<QString>("size");   // "same", "larger" or "absent"
  QTest::addColumn<bool>("keysAtTheEnd");
  QTest::addColumn<bool>("holds");
  const auto row = [](const char* tag, const char* uri, const char* mtime, const char* size,
                      bool keysAtTheEnd, bool holds) {
    QTest::newRow(tag) << QString(uri) << QString(mtime) << QString(size) << keysAtTheEnd << holds;
  };
  row("matching", "own", "same", "same", false, true);
  row("stale mtime", "own", "older", "same", false, false);
  row("stale size", "own", "same", "larger", false, false);
  // The size key is optional but must match when present, whereas a thumbnail without a time is
  // refused.
  row("size absent", "own", "same", "absent", false, true);
  row("mtime absent", "own", "absent", "same", false, false);
  row("another file's", "other", "same", "same", false, false);
  row("keys after the pixels", "own", "same", "same", true, true);
  row("stale size after the pixels", "own", "same", "larger", true, false);
}

void TestThumbs::cachedThumbnailHoldsWhileItsKeysMatch() {
  QFETCH(QString, uri);
  QFETCH(QString, mtime);
  QFETCH(QString, size);
  QFETCH(bool, keysAtTheEnd);
  QFETCH(bool, holds);
  // A picture whose long path makes the URI long (Qt compresses long values).
  const QString path = files_.filePath("a folder with a rather long name/keyed picture.png");
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QVERIFY(WriteFile(path, Encode(TwoColors({300, 150}), "png")));
  SetMTime(path, 1650000000);
  const qint64 bytes = QFileInfo(path).size();
  const QByteArray ownUri = PathToFileUrl(QFile::encodeName(path));

  // What another program left in the cache: a plain green picture.
  QMap<QString, QString> keys;
  // One character more names another file, so the planted thumbnail has a well-formed URI that
  // simply isn't this one's. The time below is off by one second and the size by one byte, the
  // smallest steps each key can show.
  keys["Thumb::URI"] = QString::fromLatin1(uri == "own" ? ownUri : ownUri + "2");
  if (mtime != "absent") keys["Thumb::MTime"] = mtime == "same" ? "1650000000" : "1649999999";
  if (size != "absent") keys["Thumb::Size"] = QString::number(size == "same" ? bytes : bytes + 1);
  QImage cached(128, 64, QImage::Format_RGB32);
  cached.fill(Qt::green);
  QByteArray png;
  if (keysAtTheEnd) {
    png = PngWithKeysAtTheEnd(cached, keys);
  } else {
    for (auto it = keys.begin(); it != keys.end(); ++it) cached.setText(it.key(), it.value());
    png = Encode(cached, "png");
  }
  const QByteArray file = thumbcache::ThumbPath(ownUri, thumbcache::Flavor::Normal);
  QVERIFY(QDir().mkpath(QFile::decodeName(file.left(file.lastIndexOf('/')))));
  QVERIFY(WriteFile(QFile::decodeName(file), png));

  // Asked before the loader runs, because the loader replaces a thumbnail that doesn't hold.
  // Afterwards the planted file might be gone and the answer would be about its successor.
  QCOMPARE(!thumbcache::Read(ownUri, 1650000000, bytes, thumbcache::Flavor::Normal).isNull(),
           holds);
  // The loader takes it, or makes the picture anew and puts it in its place.
  ThumbnailLoader loader(&pool_);
  const QImage shown = Load(loader, path, "image/png").image;
  QCOMPARE(shown.size(), QSize(128, 64));
  QCOMPARE(loader.Count().cacheHits.load(), holds ? 1 : 0);
  QCOMPARE(loader.Count().decodes.load(), holds ? 0 : 1);
  // Both pictures are 128 x 64, so the color tells them apart. This point is in the right half:
  // green if the planted thumbnail was taken, blue if the original was decoded.
  QCOMPARE(shown.pixel(100, 32) == qRgb(0, 255, 0), holds);
  QVERIFY(!thumbcache::Read(ownUri, 1650000000, bytes, thumbcache::Flavor::Normal).isNull());
}

void TestThumbs::plantedThumbnailsAreNotTaken_data() {
  QTest::addColumn<QString>("kind");
  // Larger than its folder's size: refused from its header, never decoded.
  QTest::newRow("2000 x 2000 in normal/") << "large";
  QTest::newRow("a link to a picture elsewhere") << "link";
  QTest::newRow("a FIFO") << "fifo";
}

// What another program (or an attacker) planted in the cache under the
// right name, with the right keys: not taken.
void TestThumbs::plantedThumbnailsAreNotTaken() {
  QFETCH(QString, kind);
  const QString path = files_.filePath("planted.png");
  QVERIFY(WriteFile(path, Encode(TwoColors({64, 32}), "png")));
  SetMTime(path, 1650000000);
  const qint64 bytes = QFileInfo(path).size();
  const QByteArray uri = PathToFileUrl(QFile::encodeName(path));
  const QByteArray file = thumbcache::ThumbPath(uri, thumbcache::Flavor::Normal);
  QVERIFY(QDir().mkpath(QFile::decodeName(file.left(file.lastIndexOf('/')))));
  QImage picture(kind == "large" ? 2000 : 64, kind == "large" ? 2000 : 32, QImage::Format_RGB32);
  picture.fill(Qt::green);
  picture.setText("Thumb::URI", QString::fromLatin1(uri));
  picture.setText("Thumb::MTime", "1650000000");
  picture.setText("Thumb::Size", QString::number(bytes));
  const QByteArray png = Encode(picture, "png");
  if (kind == "large") {
    QVERIFY(WriteFile(QFile::decodeName(file), png));
  } else if (kind == "link") {
    // The picture behind the link has the right size and keys, so the link itself is the one thing
    // left to refuse it for.
    const QString elsewhere = files_.filePath("elsewhere.png");
    QVERIFY(WriteFile(elsewhere, png));
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), file.constData()), 0);
  } else {
    // A plain open for reading waits until someone opens the other end, which nobody does here.
    // Read must come back with nothing instead of hanging.
    QCOMPARE(::mkfifo(file.constData(), 0600), 0);
  }
  QVERIFY(thumbcache::Read(uri, 1650000000, bytes, thumbcache::Flavor::Normal).isNull());
  ::unlink(file.constData());
}

void TestThumbs::nothingCachedForFilesInsideTheCache() {
  const QString dir = cache_.path() + "/thumbnails/normal";
  QVERIFY(QDir().mkpath(dir));
  const QString path = dir + "/someone-elses.png";
  QVERIFY(WriteFile(path, Encode(TwoColors({200, 100}), "png")));
  ThumbnailLoader loader(&pool_);
  QVERIFY(!Load(loader, path, "image/png").image.isNull());
  // The picture is shown, but no thumbnail of it is stored. Otherwise looking at the cache folder
  // would fill it with thumbnails of thumbnails; the one file left is the one placed there above.
  QCOMPARE(loader.Count().cacheWrites.load(), 0);
  QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1);
}

void TestThumbs::thumbnailersRunWithArgumentsAndCheckedOutput() {
  QTemporaryDir data;
  const QString ready = data.filePath("ready.png");
  QVERIFY(WriteFile(ready, Encode(TwoColors({256, 128}), "png")));
  QVERIFY(WriteFile(data.filePath("text"), "not a png"));
  // TryExec is the first word of the command, such as "cp". For the entry "missing" it is a path
  // that doesn't exist, and the entry is then not offered for its type.
  const auto entry = [&](const QString& name, const QString& mime, const QString& exec) {
    QVERIFY(WriteFile(data.filePath(name + ".thumbnailer"),
                      ("[Thumbnailer Entry]\nTryExec=" + exec.section(' ', 0, 0) +
                       "\nExec=" + exec + "\nMimeType=" + mime + ";\n")
                          .toUtf8()));
  };
  entry("good", "application/x-good", "cp \"" + ready + "\" %o");
  entry("liar", "application/x-liar", "cp " + data.filePath("text") + " %o");
  entry("slow", "application/x-slow", "sleep 30");
  entry("missing", "application/x-missing", "/nonexistent/thumbnailer %i %o");
  const auto thumbnailers = Thumbnailers::LoadFrom({data.path()});
  QVERIFY(thumbnailers->Handles("application/x-good"));
  QVERIFY(!thumbnailers->Handles("application/x-missing"));
  // The command is split before the fields are filled in, so "/a b" stays one argument despite its
  // space, and the quotes are gone. %s gives the size, %u the URI, %% a single percent sign.
  QCOMPARE(Thumbnailers::ExpandExec(Thumbnailers::SplitExec("t -s %s \"%i\" %u %o 100%%"), "/a b",
                                    "/o.png", 128, "file:///a%20b"),
           QStringList({"t", "-s", "128", "/a b", "file:///a%20b", "/o.png", "100%"}));

  const QString doc = files_.filePath("document.x");
  const QString other = files_.filePath("other.x");
  QVERIFY(WriteFile(doc, "anything"));
  QVERIFY(WriteFile(other, "anything else"));
  ThumbnailLoader loader(&pool_);
  loader.SetThumbnailers(thumbnailers);
  QVERIFY(loader.CanThumbnail("application/x-good"));
  QVERIFY(!loader.CanThumbnail("application/x-unknown"));
  // The program delivers 256 x 128 although 128 was asked for, and the loader scales it down. The
  // liar ends normally but leaves something that isn't a PNG, which counts as a run without giving
  // a picture.
  QCOMPARE(Load(loader, doc, "application/x-good").image.size(), QSize(128, 64));
  QVERIFY(Load(loader, other, "application/x-liar").image.isNull());
  QCOMPARE(loader.Count().thumbnailerRuns.load(), 2);

  std::atomic<bool> cancelled{false};
  // Called directly, without a loader or pool. The flag stays false, so the limit of 200 ms is
  // what ends a program that would sleep for 30 seconds.
  QVERIFY(
      thumbnailers
          ->Run("application/x-slow", QFile::encodeName(doc), "file:///x", 128, cancelled, 200ms)
          .isNull());
}

void TestThumbs::cancellingAGroupRunsNoneOfItsQueuedJobs() {
  const QString path = files_.filePath("many.jpg");
  QVERIFY(WriteFile(path, Encode(TwoColors({300, 200}), "jpeg")));
  JobPool pool(1);
  ThumbnailLoader loader(&pool);
  loader.SetOptions({false, false});
  QSignalSpy spy(&loader, &ThumbnailLoader::ready);
  Gate gate;
  // Takes the pool's only thread until the gate opens. All requests made meanwhile stay queued, so
  // the counts below are exact and don't depend on timing.
  pool.Submit(JobPool::NewGroup(), 10, [&gate](const std::atomic<bool>&) { gate.Wait(); });

  const JobPool::Group folder = JobPool::NewGroup();
  for (int i = 0; i < 20; ++i)
    loader.Request(folder, 1, QFile::encodeName(path), "image/jpeg", 128);
  // One withdrawn before the folder is left: it never runs either.
  const auto kept = JobPool::NewGroup();
  const auto ticket = loader.Request(kept, 1, QFile::encodeName(path), "image/jpeg", 128);
  // True because the job had not started. Its group is another one, so the folder's count below is
  // still 20.
  QVERIFY(ThumbnailLoader::Withdraw(ticket));
  QCOMPARE(loader.Pending(folder), 20);
  loader.CancelGroup(folder);
  QCOMPARE(loader.Pending(folder), 0);
  gate.Open();
  QVERIFY(pool.WaitIdle(5s));
  // Delivers whatever signals are still queued for this thread. Without it, a count of zero could
  // just mean that they had not arrived yet.
  QCoreApplication::processEvents();
  QCOMPARE(loader.Count().decodes.load(), 0);
  QCOMPARE(spy.count(), 0);

  // A request after the pool is free again still runs.
  loader.Request(JobPool::NewGroup(), 1, QFile::encodeName(path), "image/jpeg", 128);
  QVERIFY(spy.wait(5000));
  QCOMPARE(loader.Count().decodes.load(), 1);
}

void TestThumbs::chunkWrittenPictureNeverLeavesATruncatedThumbnail_data() {
  QTest::addColumn<bool>("preallocated");
  QTest::newRow("appended in chunks") << false;
  // As some downloaders write: the file has its final size from the start.
  QTest::newRow("written into a file of its final size") << true;
}

// A photo arrives in a folder on screen in two chunks; the pane asks for
// its thumbnail after each (its change notice brings it), and again after
// a restart. The last pictures are whole.
void TestThumbs::chunkWrittenPictureNeverLeavesATruncatedThumbnail() {
  QFETCH(bool, preallocated);
  const QString path = files_.filePath("arriving.jpg");
  const QByteArray jpeg = Encode(TwoColors({600, 400}), "jpeg");
  const QByteArray raw = QFile::encodeName(path);
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  QVERIFY(fd >= 0);
  // The rest of the file reads as zeros and the size is already the final one, so neither the size
  // nor a later growth tells that the picture is incomplete.
  if (preallocated) QCOMPARE(::ftruncate(fd, jpeg.size()), 0);
  // Two fifths despite the name. The second write starts at this offset, so the two pieces join
  // without gap or overlap.
  const qsizetype half = jpeg.size() * 2 / 5;
  QCOMPARE(::pwrite(fd, jpeg.constData(), size_t(half), 0), ssize_t(half));
  ThumbnailLoader loader(&pool_);
  Load(loader, path, "image/jpeg");  // whatever the half shows
  QCOMPARE(::pwrite(fd, jpeg.constData() + half, size_t(jpeg.size() - half), half),
           ssize_t(jpeg.size() - half));
  ::close(fd);
  // Looks at row 80 of 85 because a JPEG is usually stored from the top down: what is missing from
  // a cut one is at the bottom. Both colors must be there, at the left and at the right.
  const auto whole = [](const QImage& shown) {
    const QImage img = shown.convertToFormat(QImage::Format_RGB32);
    return img.size() == QSize(128, 85) && IsRed(img.pixel(10, 80)) && IsBlue(img.pixel(120, 80));
  };
  QVERIFY(whole(Load(loader, path, "image/jpeg").image));
  // A second loader has no memory of the first and meets whatever the cache holds. Both pieces can
  // fall in the same second, where a time in whole seconds can't tell the half picture from the
  // whole one.
  ThumbnailLoader restarted(&pool_);
  QVERIFY(whole(Load(restarted, path, "image/jpeg").image));
}

void TestThumbs::fileChangedWhileReadIsNotCached() {
  // A thumbnailer that finds the file being written to while it reads.
  QTemporaryDir data;
  const QString ready = data.filePath("ready.png");
  QVERIFY(WriteFile(ready, Encode(TwoColors({256, 128}), "png")));
  const QString script = data.filePath("busy.sh");
  // $1 is the document and $2 the output. Appending changes the document's size and time during
  // the run, before the finished picture is copied to the output.
  QVERIFY(WriteFile(script,
                    ("#!/bin/sh\necho more >> \"$1\"\ncp \"" + ready + "\" \"$2\"\n").toUtf8()));
  QVERIFY(::chmod(QFile::encodeName(script).constData(), 0755) == 0);
  QVERIFY(WriteFile(
      data.filePath("busy.thumbnailer"),
      ("[Thumbnailer Entry]\nExec=" + script + " %i %o\nMimeType=application/x-busy;\n").toUtf8()));
  const QString doc = files_.filePath("growing.x");
  QVERIFY(WriteFile(doc, "a document"));
  SetMTime(doc, 1600000000);
  ThumbnailLoader loader(&pool_);
  loader.SetThumbnailers(Thumbnailers::LoadFrom({data.path()}));
  QCOMPARE(Load(loader, doc, "application/x-busy").image.size(), QSize(128, 64));
  // The picture is shown, yet not kept: it may belong to a state of the document that is already
  // past. As init removed the folders, the absence of normal/ shows that not even a folder was
  // made.
  QCOMPARE(loader.Count().cacheWrites.load(), 0);
  QVERIFY(!QFile::exists(cache_.path() + "/thumbnails/normal"));
}

void TestThumbs::whatTheUserCannotReadLeavesNothing_data() {
  QTest::addColumn<QString>("before");  // "nothing", "a picture" or "a failure" cached
  QTest::newRow("nothing cached before") << "nothing";
  QTest::newRow("a picture cached before") << "a picture";
  QTest::newRow("a failure cached before") << "a failure";
}

void TestThumbs::whatTheUserCannotReadLeavesNothing() {
  QFETCH(QString, before);
  QTemporaryDir folder;
  const QString path = folder.filePath("private.png");
  QVERIFY(WriteFile(path, before == "a failure" ? QByteArray("not yet a png")
                                                : Encode(TwoColors({200, 100}), "png")));
  SetMTime(path, 1600000000);
  const QByteArray raw = QFile::encodeName(path);
  const QByteArray uri = PathToFileUrl(raw);
  if (before != "nothing") {
    ThumbnailLoader first(&pool_);
    QCOMPARE(Load(first, path, "image/png").image.isNull(), before == "a failure");
  }
  QCOMPARE(QFile::exists(QFile::decodeName(thumbcache::FailPath(uri))), before == "a failure");
  // Removed so that the check further down is about the unreadable file alone: a failure entry
  // found there would have to be a new one.
  QFile::remove(QFile::decodeName(thumbcache::FailPath(uri)));
  {
    // The user takes the file away from everyone, themselves included.
    QVERIFY(::chmod(raw.constData(), 0) == 0);
    // The whole cache is handed over with the folder, since its files and folders are private and
    // the new user must be able to use them. The inner block ends before `folder` does, so the
    // process is root again, if it was, when the folder is deleted.
    AsUser user({folder.path(), cache_.path()});
    QVERIFY(user.Ok());
    ThumbnailLoader loader(&pool_);
    const Result r = Load(loader, path, "image/png");
    QVERIFY(r.arrived);
    QVERIFY(r.image.isNull());
    QCOMPARE(loader.Count().decodes.load(), 0);
    // No failure is remembered: it must not stay iconless once readable.
    QVERIFY(!QFile::exists(QFile::decodeName(thumbcache::FailPath(uri))));

    // Readable again (a real picture now), in a folder the user cannot
    // write to: it gets its picture, kept as other desktops keep it.
    QVERIFY(WriteFile(path + ".new", Encode(TwoColors({200, 100}), "png")) &&
            ::rename(QFile::encodeName(path + ".new").constData(), raw.constData()) == 0);
    QVERIFY(::chmod(raw.constData(), 0644) == 0);
    SetMTime(path, 1600000100);
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0555) == 0);
    ThumbnailLoader later(&pool_);
    QCOMPARE(Load(later, path, "image/png").image.size(), QSize(128, 64));
    QCOMPARE(later.Count().cacheWrites.load(), 1);
    // Given back so that an ordinary user, too, can delete the file and the folder at the end.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0755) == 0);
  }
}

void TestThumbs::stuckThumbnailerHoldsUpNoPicture() {
  QTemporaryDir data;
  QVERIFY(WriteFile(data.filePath("stuck.thumbnailer"),
                    "[Thumbnailer Entry]\nTryExec=sleep\nExec=sleep 1000\n"
                    "MimeType=application/x-stuck;\n"));
  // Two threads against four hanging documents: if each document could take a thread, the photos
  // would never get one.
  JobPool pool(2);
  ThumbnailLoader loader(&pool);
  loader.SetThumbnailers(Thumbnailers::LoadFrom({data.path()}));
  QSignalSpy ready(&loader, &ThumbnailLoader::ready);
  const JobPool::Group folder = JobPool::NewGroup();
  // Four documents first, then sixteen photos, as a folder lists them.
  for (int i = 0; i < 4; ++i) {
    const QString doc = files_.filePath(QStringLiteral("doc%1.odt").arg(i));
    QVERIFY(WriteFile(doc, "a document"));
    loader.Request(folder, 1, QFile::encodeName(doc), "application/x-stuck", 128);
  }
  for (int i = 0; i < 16; ++i) {
    const QString photo = files_.filePath(QStringLiteral("photo%1.jpg").arg(i));
    QVERIFY(WriteFile(photo, Encode(TwoColors({300 + i, 200}), "jpeg")));
    loader.Request(folder, 1, QFile::encodeName(photo), "image/jpeg", 128);
  }
  // Every photo comes while the documents' thumbnailer still hangs.
  QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 16, 60000);
  for (const auto& args : ready) {
    // The second argument is the path. Exactly sixteen answers, all for photos, mean that no
    // document has been answered or given up so far.
    QVERIFY2(args.at(1).toByteArray().endsWith(".jpg"), args.at(1).toByteArray().constData());
    QVERIFY(!args.at(2).value<QImage>().isNull());
  }
  QCOMPARE(loader.Count().thumbnailerRuns.load(), 1);  // one at a time
  // The thumbnailer would sleep for 1000 seconds. The group's count falling to zero soon after
  // shows that cancelling reaches the running job as well as the queued ones.
  loader.CancelGroup(folder);
  QTRY_COMPARE(loader.Pending(folder), 0);
}

void TestThumbs::keysAreTextChunksGLibReads() {
  // A long path: Qt's writer would compress its URI.
  const QString path = files_.filePath("a folder with a long name; and more/pic ture;1.png");
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QVERIFY(WriteFile(path, Encode(TwoColors({300, 150}), "png")));
  SetMTime(path, 1650000000);
  ThumbnailLoader loader(&pool_);
  QVERIFY(!Load(loader, path, "image/png").image.isNull());
  const QByteArray uri = PathToFileUrl(QFile::encodeName(path));
  QVERIFY(uri.contains("%3B"));
  QFile file(QFile::decodeName(thumbcache::ThumbPath(uri, thumbcache::Flavor::Normal)));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QStringList chunks = TextChunks(file.readAll());
  // The three keys must be the first text chunks, in this order. The extra parentheses keep the
  // macro from splitting the braced list at its commas.
  QCOMPARE(
      chunks.mid(0, 3),
      (QStringList{"tEXt Thumb::URI=" + QString::fromLatin1(uri), "tEXt Thumb::MTime=1650000000",
                   "tEXt Thumb::Size=" + QString::number(QFileInfo(path).size())}));
  for (const QString& chunk : chunks) QVERIFY2(chunk.startsWith("tEXt "), qPrintable(chunk));
}

void TestThumbs::largerScreensGetLargerFlavors_data() {
  QTest::addColumn<int>("edge");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QSize>("cached");
  // The cached picture is larger than the one asked for: an edge of 384 is kept at 512 x 256 and
  // shown at 384 x 192, an edge of 768 is kept at 1024 x 512.
  QTest::newRow("3x screen") << 384 << "x-large" << QSize(512, 256);
  QTest::newRow("4x screen") << 768 << "xx-large" << QSize(1024, 512);
}

void TestThumbs::largerScreensGetLargerFlavors() {
  QFETCH(int, edge);
  QFETCH(QString, folder);
  QFETCH(QSize, cached);
  const QString path = files_.filePath("poster.png");
  // Larger than either flavor, since small pictures aren't enlarged and would not reach the
  // expected sizes.
  QVERIFY(WriteFile(path, Encode(TwoColors({2000, 1000}), "png")));
  SetMTime(path, 1650000000);
  ThumbnailLoader loader(&pool_);
  QCOMPARE(Load(loader, path, "image/png", edge).image.size(), QSize(edge, edge / 2));
  const QByteArray uri = PathToFileUrl(QFile::encodeName(path));
  const QString file = cache_.path() + "/thumbnails/" + folder + '/' +
                       QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
  // Takes the size from the file's header without decoding the pixels, so it is the stored size
  // and not the one the loader handed out.
  QCOMPARE(QImageReader(file).size(), cached);
  ThumbnailLoader again(&pool_);
  QCOMPARE(Load(again, path, "image/png", edge).image.size(), QSize(edge, edge / 2));
  QCOMPARE(again.Count().cacheHits.load(), 1);
}

void TestThumbs::cacheFoldersAreMadePrivate() {
  // Made open to others by some other program.
  QVERIFY(QDir().mkpath(cache_.path() + "/thumbnails/normal"));
  // Set by chmod because the mode given by mkpath depends on the umask. Both folders start at
  // 0755, so a loader that only set modes on folders it creates would leave them open.
  for (const char* dir : {"/thumbnails", "/thumbnails/normal"})
    QVERIFY(::chmod(QFile::encodeName(cache_.path() + dir).constData(), 0755) == 0);
  const QString path = files_.filePath("seen.png");
  QVERIFY(WriteFile(path, Encode(TwoColors({200, 100}), "png")));
  SetMTime(path, 1650000000);
  ThumbnailLoader loader(&pool_);
  QVERIFY(!Load(loader, path, "image/png").image.isNull());
  for (const char* dir : {"/thumbnails", "/thumbnails/normal"}) {
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(cache_.path() + dir).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
  }
}

#include "TestMain.h"
// The class is declared in this source file and not in a header, so the code that moc generates
// for it is included at the very end, where the class is complete.
HEXAPANE_TEST_MAIN(TestThumbs)
#include "tst_thumbs.moc"
