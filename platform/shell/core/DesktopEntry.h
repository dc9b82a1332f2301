#pragma once
// One group of a freedesktop key file: the [Desktop Entry] of a template
// description, the [Thumbnailer Entry] of a thumbnailer. GLib's GKeyFile
// reads it, the reader the desktops use, so that comments, escapes (\s \n
// \t \r \\) and lists (MimeType=a;b; with "\;" inside an item) come out as
// every other program sees them. A key with a locale (Name[de]) is a key of
// its own: Value("Name") is always the untranslated one, whatever the
// user's language. Plain values, any thread; Read is disk work.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class DesktopEntry {
 public:
  // The group of the key file at `rawPath`; nothing when the file cannot be
  // read, is larger than `maxBytes`, is no key file or lacks the group.
  static std::optional<DesktopEntry> Read(const QByteArray& rawPath, const QByteArray& group,
                                          qsizetype maxBytes = 64 * 1024);
  // The same from the file's content.
  static std::optional<DesktopEntry> Parse(QByteArrayView content, const QByteArray& group);

  bool Has(const QString& key) const { return keys_.contains(key); }
  // The value with its escapes undone; "" when absent. As for GLib, a
  // value with an escape the format does not know is none (a list with an
  // escaped ';' is a list only, read with List).
  QString Value(const QString& key) const { return keys_.value(key).text; }
  // A list value, its items trimmed, empty ones left out.
  QStringList List(const QString& key) const { return keys_.value(key).list; }
  // True for "true" (and GLib's "1"); false when absent or not a boolean.
  bool Bool(const QString& key) const { return keys_.value(key).flag; }

 private:
  struct Key {
    QString text;
    QStringList list;
    bool flag = false;
  };
  QHash<QString, Key> keys_;
};
