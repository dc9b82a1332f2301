// The shared readers and writers of freedesktop and kernel formats: file
// URLs (exactly as GLib makes and reads them, raw name bytes included).
// GLib first: its headers use names Qt defines as macros.
#include <glib.h>

#include <QTest>

#include "platform/shell/core/FileUrl.h"

namespace {

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

QByteArray GlibUri(const QByteArray& path) {
  GError* error = nullptr;
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.constData(), nullptr, &error));
  if (error) g_error_free(error);
  return uri ? QByteArray(uri.get()) : QByteArray();
}

std::optional<QByteArray> GlibPath(const QByteArray& uri) {
  GError* error = nullptr;
  std::unique_ptr<char, GFree> path(g_filename_from_uri(uri.constData(), nullptr, &error));
  if (error) g_error_free(error);
  if (!path) return std::nullopt;
  return QByteArray(path.get());
}

}  // namespace

class TestFormats : public QObject {
  Q_OBJECT
 private slots:
  void fileUrlIsGlibs_data();
  void fileUrlIsGlibs();
  void fileUrlsOfOtherForms_data();
  void fileUrlsOfOtherForms();
};

void TestFormats::fileUrlIsGlibs_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("plain") << QByteArray("/home/u/a.txt");
  QTest::newRow("root") << QByteArray("/");
  QTest::newRow("space") << QByteArray("/a b/c d.png");
  QTest::newRow("percent") << QByteArray("/100%/%41");
  QTest::newRow("hash and question mark") << QByteArray("/a#1/b?c=d");
  QTest::newRow("semicolon") << QByteArray("/a;b");
  QTest::newRow("sub-delims and gen-delims") << QByteArray("/!$&'()*+,-._~:@=[]{}|\\^`\"<>");
  QTest::newRow("controls") << QByteArray("/a\nb\tc\rd\x01\x7f");
  QTest::newRow("latin-1 byte, not utf-8") << QByteArray("/caf\xe9");
  QTest::newRow("utf-8") << QByteArray("/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80");
  QTest::newRow("broken utf-8 sequence") << QByteArray("/\xc3(\xff\xfe");
  QByteArray every = "/";
  for (int c = 1; c < 256; ++c)
    if (c != '/') every += char(c);
  QTest::newRow("every byte") << every;
  QTest::newRow("trailing slash, doubled slash") << QByteArray("/a//b/");
}

void TestFormats::fileUrlIsGlibs() {
  QFETCH(QByteArray, path);
  const QByteArray glib = GlibUri(path);
  QVERIFY(!glib.isEmpty());
  QCOMPARE(PathToFileUrl(path), glib);
  QCOMPARE(FileUrlToPath(glib), std::optional<QByteArray>(path));
  QCOMPARE(GlibPath(PathToFileUrl(path)), std::optional<QByteArray>(path));
}

void TestFormats::fileUrlsOfOtherForms_data() {
  QTest::addColumn<QByteArray>("url");
  QTest::addColumn<QByteArray>("path");  // empty: not a local file
  QTest::newRow("upper-case scheme") << QByteArray("FILE:///etc/x") << QByteArray("/etc/x");
  QTest::newRow("localhost, any case")
      << QByteArray("file://LocalHost/etc/x") << QByteArray("/etc/x");
  QTest::newRow("lower-case escapes") << QByteArray("file:///caf%e9") << QByteArray("/caf\xe9");
  QTest::newRow("unencoded space (typed)") << QByteArray("file:///a b") << QByteArray("/a b");
  QTest::newRow("fragment") << QByteArray("file:///a#b?c") << QByteArray("/a");
  QTest::newRow("query, then fragment") << QByteArray("file:///a?b#c") << QByteArray("/a");
  QTest::newRow("encoded hash") << QByteArray("file:///a%23b") << QByteArray("/a#b");
  QTest::newRow("no path after the host") << QByteArray("file://localhost") << QByteArray();
  QTest::newRow("other scheme") << QByteArray("sftp:///etc/x") << QByteArray();
  QTest::newRow("encoded nul") << QByteArray("file:///a%00b") << QByteArray();
}

void TestFormats::fileUrlsOfOtherForms() {
  QFETCH(QByteArray, url);
  QFETCH(QByteArray, path);
  const std::optional<QByteArray> got = FileUrlToPath(url);
  QCOMPARE(got.has_value(), !path.isEmpty());
  if (got) QCOMPARE(*got, path);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
