// Thumbnails as GLib sees them: a thumbnail the cache writes for a file is
// the one GIO finds for that file (the same URI, hashed the same way) and
// one GIO calls valid, so that GTK programs use it rather than make their
// own; a stale one it calls invalid.
#include <sys/stat.h>

// GIO names a member `signals`, which Qt (already in by the precompiled
// header) makes a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/shell/core/FileUrl.h"
#include "platform/shell/thumbs/ThumbnailCache.h"

class TestThumbGlib : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void gioTakesOurThumbnail_data();
  void gioTakesOurThumbnail();

 private:
  QTemporaryDir cache_, files_;
};

void TestThumbGlib::initTestCase() {
  QVERIFY(cache_.isValid() && files_.isValid());
  qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
  // GLib reads the folder once a process: another class of this program
  // may have had it read before.
  if (QFile::encodeName(cache_.path()) != QByteArray(g_get_user_cache_dir()))
    QSKIP("GLib took its cache folder before this test: run it in a process of its own");
}

void TestThumbGlib::gioTakesOurThumbnail_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<qint64>("age");    // how much older than the file the thumbnail's time is
  QTest::addColumn<qint64>("extra");  // how much larger the file is than the thumbnail says
  QTest::addColumn<bool>("valid");
  QTest::newRow("plain name") << "photo.png" << qint64(0) << qint64(0) << true;
  QTest::newRow("a long name with ';', blanks and '#'")
      << "holiday; day 3 - the beach at dawn, #4 of 12 (edited).png" << qint64(0) << qint64(0)
      << true;
  QTest::newRow("stale time") << "older.png" << qint64(1) << qint64(0) << false;
  QTest::newRow("stale size") << "larger.png" << qint64(0) << qint64(1) << false;
}

void TestThumbGlib::gioTakesOurThumbnail() {
  QFETCH(QString, name);
  QFETCH(qint64, age);
  QFETCH(qint64, extra);
  QFETCH(bool, valid);
  const QByteArray path = QFile::encodeName(files_.filePath(name));
  QFile file(QFile::decodeName(path));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("picture bytes");
  file.close();
  struct stat st {};
  QCOMPARE(::stat(path.constData(), &st), 0);
  QImage thumb(128, 64, QImage::Format_RGB32);
  thumb.fill(Qt::darkCyan);
  const QByteArray uri = PathToFileUrl(path);
  QVERIFY(thumbcache::Write(thumb, uri, qint64(st.st_mtim.tv_sec) - age, qint64(st.st_size) - extra,
                            QSize(1024, 512), thumbcache::Flavor::Normal));

  GFile* gfile = g_file_new_for_path(path.constData());
  GError* error = nullptr;
  GFileInfo* info = g_file_query_info(gfile, "thumbnail::path,thumbnail::is-valid",
                                      G_FILE_QUERY_INFO_NONE, nullptr, &error);
  g_object_unref(gfile);
  QVERIFY2(info, error ? error->message : "");
  const char* found = g_file_info_get_attribute_byte_string(info, "thumbnail::path");
  const QByteArray thumbPath = found ? QByteArray(found) : QByteArray();
  const bool hasValidity = g_file_info_has_attribute(info, "thumbnail::is-valid");
  const bool isValid = g_file_info_get_attribute_boolean(info, "thumbnail::is-valid");
  g_object_unref(info);
  QCOMPARE(thumbPath, thumbcache::ThumbPath(uri, thumbcache::Flavor::Normal));
  QVERIFY(hasValidity);
  QCOMPARE(isValid, valid);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestThumbGlib)
#include "tst_thumbglib.moc"
