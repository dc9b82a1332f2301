// The thumbnail style of a pane: the rows in sight get pictures first, rows
// far out of sight wait until scrolled to, hints tell a picture's
// dimensions, frames follow the highlight option, and leaving the folder
// cancels its queued work.
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ThumbnailRequests.h"

#include "Gate.h"

using namespace std::chrono_literals;

namespace {

constexpr int kPictures = 80;

bool MakePictures(const QString& dir) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!QImageWriter(&buffer, "png").write(image)) return false;
  for (int i = 0; i < kPictures; ++i) {
    QFile f(QStringLiteral("%1/img %2.png").arg(dir).arg(i, 2, 10, QLatin1Char('0')));
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size()) return false;
  }
  QFile text(dir + "/notes.txt");
  return text.open(QIODevice::WriteOnly) && QDir(dir).mkdir("sub");
}

bool HasThumb(const QModelIndex& index) {
  return !index.data(FolderModel::ThumbnailRole).value<QImage>().isNull();
}

}  // namespace

class TestThumbView : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void rowsInSightFirstThenOnScroll();
  void leavingTheFolderCancelsItsWork();

 private:
  QTemporaryDir cache_, pictures_, other_;
};

void TestThumbView::initTestCase() {
  QVERIFY(cache_.isValid() && pictures_.isValid() && other_.isValid());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
  QVERIFY(MakePictures(pictures_.path()));
}

void TestThumbView::rowsInSightFirstThenOnScroll() {
  TVirtualExplorerListviewEx lv(nullptr);
  lv.resize(520, 400);
  lv.show();
  lv.BrowseTo(TNamespace::FromPath(pictures_.path()));
  lv.SetActive(true);
  lv.SetViewStyle(vsxThumbs);
  FolderModel* model = lv.Model();
  QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), kPictures + 2, 10000);
  QTRY_VERIFY(!model->IsLoading() && !model->IsSorting());
  auto* requests = lv.findChild<TThumbnailRequests*>();
  QVERIFY(requests);

  const QModelIndex first = model->IndexOfPath(pictures_.filePath("img 00.png"));
  const QModelIndex last = model->IndexOfPath(pictures_.filePath("img 79.png"));
  QTRY_VERIFY_WITH_TIMEOUT(HasThumb(first), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(requests->InFlight(), 0, 10000);
  // Fits the icon's place, in device pixels, and keeps the shape.
  const QImage thumb = first.data(FolderModel::ThumbnailRole).value<QImage>();
  QCOMPARE(thumb.size(), QSize(96, 48));
  QVERIFY(first.data(FolderModel::HintRole).toString().contains("Dimensions: 400 x 200"));
  // Far below the view: not asked for yet; a folder and a text file never.
  QVERIFY(!HasThumb(last));
  QVERIFY(!HasThumb(model->IndexOfPath(pictures_.filePath("sub"))));
  QVERIFY(!HasThumb(model->IndexOfPath(pictures_.filePath("notes.txt"))));

  // Frames around the pictures only while highlighting is on.
  lv.ThumbsOptions()->SetHighlight(thNone);
  const QImage plain = lv.MirrorView()->viewport()->grab().toImage();
  lv.ThumbsOptions()->SetHighlight(thSingleColor);
  const QImage framed = lv.MirrorView()->viewport()->grab().toImage();
  QVERIFY(plain != framed);
  lv.ThumbsOptions()->SetHighlight(thNone);
  QCOMPARE(lv.MirrorView()->viewport()->grab().toImage(), plain);

  lv.MirrorView()->verticalScrollBar()->setValue(lv.MirrorView()->verticalScrollBar()->maximum());
  QTRY_VERIFY_WITH_TIMEOUT(HasThumb(last), 10000);
}

void TestThumbView::leavingTheFolderCancelsItsWork() {
  // Every thread of the shared pool held, so the requests stay queued.
  JobPool& pool = ThumbnailLoader::SharedPool();
  Gate gate;
  const JobPool::Group holders = JobPool::NewGroup();
  for (int i = 0; i < pool.MaxThreads(); ++i)
    pool.Submit(holders, 100, [&gate](const std::atomic<bool>&) { gate.Wait(); });

  QDir(cache_.path() + "/thumbnails").removeRecursively();
  TVirtualExplorerListviewEx lv(nullptr);
  lv.resize(520, 400);
  lv.show();
  lv.BrowseTo(TNamespace::FromPath(pictures_.path()));
  lv.SetActive(true);
  lv.SetViewStyle(vsxThumbs);
  auto* requests = lv.findChild<TThumbnailRequests*>();
  QVERIFY(requests);
  QTRY_VERIFY_WITH_TIMEOUT(requests->InFlight() > 0, 10000);
  const JobPool::Group group = requests->Group();
  QVERIFY(pool.Pending(group) > 0);

  lv.BrowseTo(TNamespace::FromPath(other_.path()));
  QTRY_COMPARE(pool.Pending(group), 0);
  gate.Open();
  QVERIFY(pool.WaitIdle(10s));
  QCOMPARE(requests->Loader()->Count().decodes.load(), 0);
  QCOMPARE(requests->InFlight(), 0);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestThumbView)
#include "tst_thumbview.moc"
