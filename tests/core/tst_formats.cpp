// The shared readers and writers of freedesktop and kernel formats: file
// URLs (exactly as GLib makes and reads them, raw name bytes included),
// the groups of desktop entries and thumbnailer files, and the kernel's
// mount table.
// GLib first: its headers use names Qt defines as macros.
#include <glib.h>

#include <QTest>

#include "platform/shell/core/DesktopEntry.h"
#include "platform/shell/core/FileUrl.h"
#include "platform/shell/core/MountTable.h"

namespace {

// Checks the readers and writers of file URLs, desktop entries and mount tables against known
// answers. For file URLs GLib is the reference: GlibUri and GlibPath call it, free its strings
// through a smart pointer with g_free, and their results are held against PathToFileUrl and
// FileUrlToPath in both directions. The rest is mostly tables: a _data slot fills rows with input
// and expected values, and the slot it is named after runs once for each row. Only the last slot
// reads the running system.
struct GFree {
  void operator()(void* p) const { g_free(p); }
};

QByteArray GlibUri(const QByteArray& path) {
  GError* error = nullptr;
  std::unique_ptr<char, GFree> uri(g_filename_to_uri(path.constData(), nullptr, &error));
  if (error) g_error_free(error);
  return uri ? QByteArray(uri.get()) : QByteArray();
}

// A URL that GLib refuses gives nullopt, so a refusal cannot be mistaken for a path.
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
  void desktopEntryValues_data();
  void desktopEntryValues();
  void desktopEntryRefused_data();
  void desktopEntryRefused();
  void mountTableFields_data();
  void mountTableFields();
  void mountTableOfThisProcess();
};

void TestFormats::fileUrlIsGlibs_data() {
  QTest::addColumn<QByteArray>("path");
  QTest::newRow("plain") << QByteArray("/home/u/a.txt");
  QTest::newRow("root") << QByteArray("/");
  QTest::newRow("space") << QByteArray("/a b/c d.png");
  // A percent sign in a name must itself be escaped: %41 has to become %2541, or it would be read
  // back as the letter A.
  QTest::newRow("percent") << QByteArray("/100%/%41");
  QTest::newRow("hash and question mark") << QByteArray("/a#1/b?c=d");
  QTest::newRow("semicolon") << QByteArray("/a;b");
  QTest::newRow("sub-delims and gen-delims") << QByteArray("/!$&'()*+,-._~:@=[]{}|\\^`\"<>");
  QTest::newRow("controls") << QByteArray("/a\nb\tc\rd\x01\x7f");
  QTest::newRow("latin-1 byte, not utf-8") << QByteArray("/caf\xe9");
  QTest::newRow("utf-8") << QByteArray("/caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x98\x80");
  // 0xC3 opens a two-byte UTF-8 sequence, but the parenthesis after it cannot continue one; 0xFF
  // and 0xFE occur nowhere in UTF-8.
  QTest::newRow("broken utf-8 sequence") << QByteArray("/\xc3(\xff\xfe");
  QByteArray every = "/";
  // NUL is left out because it would end the C string given to GLib, and the slash because the
  // path already starts with it. That leaves 254 bytes after the first slash.
  for (int c = 1; c < 256; ++c)
    if (c != '/') every += char(c);
  QTest::newRow("every byte") << every;
  // Slashes have to survive as they are: a path is converted, not tidied.
  QTest::newRow("trailing slash, doubled slash") << QByteArray("/a//b/");
}

void TestFormats::fileUrlIsGlibs() {
  QFETCH(QByteArray, path);
  const QByteArray glib = GlibUri(path);
  // GlibUri reports failure as an empty array, so this stops the row before an empty reference is
  // compared with anything.
  QVERIFY(!glib.isEmpty());
  QCOMPARE(PathToFileUrl(path), glib);
  QCOMPARE(FileUrlToPath(glib), std::optional<QByteArray>(path));
  // The way back through GLib shows that other programs recover the same bytes from our URL.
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
  // The first bare # ends the path, so the question mark after it belongs to the fragment. In the
  // next row the ? comes first and ends the path just the same.
  QTest::newRow("fragment") << QByteArray("file:///a#b?c") << QByteArray("/a");
  QTest::newRow("query, then fragment") << QByteArray("file:///a?b#c") << QByteArray("/a");
  QTest::newRow("encoded hash") << QByteArray("file:///a%23b") << QByteArray("/a#b");
  QTest::newRow("no path after the host") << QByteArray("file://localhost") << QByteArray();
  QTest::newRow("other scheme") << QByteArray("sftp:///etc/x") << QByteArray();
  // A decoded NUL would cut the path short to /a for any C function, so the whole URL is refused.
  QTest::newRow("encoded nul") << QByteArray("file:///a%00b") << QByteArray();
}

void TestFormats::fileUrlsOfOtherForms() {
  QFETCH(QByteArray, url);
  QFETCH(QByteArray, path);
  const std::optional<QByteArray> got = FileUrlToPath(url);
  // An empty path column stands for nullopt. No row loses by this, since a local path has at least
  // its slash.
  QCOMPARE(got.has_value(), !path.isEmpty());
  if (got) QCOMPARE(*got, path);
}

void TestFormats::desktopEntryValues_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QStringList>("list");
  QTest::addColumn<bool>("flag");
  const auto row = [](const char* tag, const QByteArray& content, const char* key,
                      const char* value, const QStringList& list, bool flag = false) {
    QTest::newRow(tag) << content << QString::fromUtf8(key) << QString::fromUtf8(value) << list
                       << flag;
  };
  // The comment and the blank line ahead of the group make the rows built on head also check that
  // both are skipped.
  const QByteArray head = "# a comment\n\n[Desktop Entry]\n";
  row("plain", head + "Name=Letter\n", "Name", "Letter", {"Letter"});
  row("blanks around the equals sign", head + "Name = Letter\n", "Name", "Letter", {"Letter"});
  // In the file this reads a\sb\tc\nd\re\\f: \s is a blank, \t, \n and \r are the usual controls,
  // and the doubled backslash is a single one.
  row("escapes", head + "Name=a\\sb\\tc\\nd\\re\\\\f\n", "Name", "a b\tc\nd\re\\f",
      {"a b\tc\nd\re\\f"});
  // As GLib reads it, so as desktops do: such a key is no key.
  row("unknown escape", head + "Exec=run \\x %u\nName=a\n", "Exec", "", {});
  // A list with an escaped separator is no plain value.
  row("list", head + "MimeType=image/png;image/x-a\\;b; text/plain;;\n", "MimeType", "",
      {"image/png", "image/x-a;b", "text/plain"});
  // Nothing is escaped here, so the same key answers both ways: Value gives the text whole,
  // separator included, and List gives its two parts.
  row("list without the last separator", head + "MimeType=a/b;c/d\n", "MimeType", "a/b;c/d",
      {"a/b", "c/d"});
  // The German line comes first, so a reader that took the first line starting with Name would
  // answer Brief.
  row("localized keys are keys of their own",
      head + "Name[de]=Brief\nName=Letter\nName[fr]=Lettre\n", "Name", "Letter", {"Letter"});
  row("a localized key asked by name", head + "Name=Letter\nName[de]=Brief\n", "Name[de]", "Brief",
      {"Brief"});
  row("boolean true", head + "Hidden=true\n", "Hidden", "true", {"true"}, true);
  row("boolean false", head + "Hidden=false\n", "Hidden", "false", {"false"});
  // Bool is false for anything but a boolean, yet the key is still there and keeps its text.
  row("not a boolean", head + "Hidden=yes\n", "Hidden", "yes", {"yes"});
  row("absent", head + "Name=Letter\n", "Icon", "", {});
  // Name stands in the groups before and after but not in the one asked for, so a reader that ran
  // past a group header would find it.
  row("other groups are not read",
      "[Desktop Action new]\nName=Other\n[Desktop Entry]\nIcon=x\n[X-Extra]\nName=More\n", "Name",
      "", {});
  row("the later of two lines wins", head + "Name=First\nName=Second\n", "Name", "Second",
      {"Second"});
}

void TestFormats::desktopEntryValues() {
  QFETCH(QByteArray, content);
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(QStringList, list);
  QFETCH(bool, flag);
  // The user's language changes nothing.
  qputenv("LANGUAGE", "de:fr");
  // With German preferred, a lookup that followed the user's language would answer Brief instead
  // of Letter for the localized row.
  const std::optional<DesktopEntry> entry = DesktopEntry::Parse(content, "Desktop Entry");
  // Unset before the checks, because a failing QVERIFY or QCOMPARE leaves the function and the
  // variable would stay for later rows.
  qunsetenv("LANGUAGE");
  QVERIFY(entry);
  // A key counts as present if either reading is expected to give something. The list with an
  // escaped separator has an empty value but three items, so it is present; the key with an
  // unknown escape has neither, so it is not.
  QCOMPARE(entry->Has(key), !value.isEmpty() || !list.isEmpty());
  QCOMPARE(entry->Value(key), value);
  QCOMPARE(entry->List(key), list);
  QCOMPARE(entry->Bool(key), flag);
}

void TestFormats::desktopEntryRefused_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::newRow("no such group") << QByteArray("[Thumbnailer Entry]\nExec=t\n");
  QTest::newRow("empty") << QByteArray();
  QTest::newRow("not a key file") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR");
  // The proper group further down does not rescue the content: one key outside a group refuses all
  // of it.
  QTest::newRow("a key before any group") << QByteArray("Name=x\n[Desktop Entry]\nName=y\n");
}

void TestFormats::desktopEntryRefused() {
  QFETCH(QByteArray, content);
  QVERIFY(!DesktopEntry::Parse(content, "Desktop Entry"));
}

void TestFormats::mountTableFields_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QByteArray>("device");
  QTest::addColumn<QByteArray>("mountPoint");
  QTest::addColumn<QByteArray>("type");
  QTest::addColumn<QByteArray>("options");
  QTest::newRow("plain") << QByteArray("/dev/vda1 / ext4 rw,relatime 0 0")
                         << QByteArray("/dev/vda1") << QByteArray("/") << QByteArray("ext4")
                         << QByteArray("rw,relatime");
  // The escapes are three octal digits: \040 is 32, a blank; \011 is 9, a tab; \012 is 10, a
  // newline; \134 is 64 + 24 + 4 = 92, a backslash. The c after the last is an ordinary letter.
  QTest::newRow("blank, tab, newline, backslash")
      << QByteArray("/dev/sdb1 /media/u/USB\\040Stick\\011a\\012b\\134c vfat rw 0 0")
      << QByteArray("/dev/sdb1") << QByteArray("/media/u/USB Stick\ta\nb\\c") << QByteArray("vfat")
      << QByteArray("rw");
  QTest::newRow("escaped device") << QByteArray("//srv/my\\040share /mnt/s cifs rw 0 0")
                                  << QByteArray("//srv/my share") << QByteArray("/mnt/s")
                                  << QByteArray("cifs") << QByteArray("rw");
  // x and 8 are no octal digits, and \04 has only two digits before the field ends, so all three
  // stay as written.
  QTest::newRow("a backslash that is no escape")
      << QByteArray("dev /a\\x\\08\\04 ext4 rw 0 0") << QByteArray("dev")
      << QByteArray("/a\\x\\08\\04") << QByteArray("ext4") << QByteArray("rw");
  // Octal 351 is 192 + 40 + 1 = 233, the byte 0xE9, which must come through without being taken
  // for text.
  QTest::newRow("non-utf-8 byte") << QByteArray("dev /caf\\351 ext4 rw 0 0") << QByteArray("dev")
                                  << QByteArray("/caf\xe9") << QByteArray("ext4")
                                  << QByteArray("rw");
  // Three fields are enough for an entry; the missing options are empty.
  QTest::newRow("no options") << QByteArray("dev /x tmpfs") << QByteArray("dev") << QByteArray("/x")
                              << QByteArray("tmpfs") << QByteArray();
}

void TestFormats::mountTableFields() {
  QFETCH(QByteArray, line);
  QFETCH(QByteArray, device);
  QFETCH(QByteArray, mountPoint);
  QFETCH(QByteArray, type);
  QFETCH(QByteArray, options);
  // Between a short line and the end of the table, in order.
  const std::vector<MountEntry> mounts =
      ParseMounts("proc /proc proc rw 0 0\nshort line\n" + line + "\ntmpfs /tmp tmpfs rw 0 0\n");
  // Four lines go in and "short line", with two fields, is dropped. A mismatch ends the slot here,
  // so the indexes below exist.
  QCOMPARE(mounts.size(), size_t(3));
  QCOMPARE(mounts[0].mountPoint, QByteArray("/proc"));
  QCOMPARE(mounts[1].device, device);
  QCOMPARE(mounts[1].mountPoint, mountPoint);
  QCOMPARE(mounts[1].type, type);
  QCOMPARE(mounts[1].options, options);
  QCOMPARE(mounts[2].mountPoint, QByteArray("/tmp"));
}

void TestFormats::mountTableOfThisProcess() {
  const std::vector<MountEntry> mounts = ReadMounts();
  // What else is mounted, and in which order, depends on the machine, so only the proc entry is
  // looked for.
  QVERIFY(std::any_of(mounts.begin(), mounts.end(), [](const MountEntry& m) {
    return m.mountPoint == "/proc" && m.type == "proc";
  }));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestFormats)
#include "tst_formats.moc"
