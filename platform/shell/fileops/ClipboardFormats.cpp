/*
 * Turns a list of items into the clipboard forms file managers share, and back. Encoding fills
 * every form in one pass over the paths. Decoding tries GNOME's form, then the URI list, then
 * plain text, moving on only while no path was found, and one line parser serves all three.
 */
#include "platform/shell/fileops/ClipboardFormats.h"

#include <QMimeData>
#include <QString>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/LocationUri.h"

namespace {

// The local files of the lines, and the locations GIO reaches (their URIs);
// the other URLs go to `others`.
QList<QByteArray> PathsOfLines(const QByteArray& text, QList<QByteArray>* others) {
  QList<QByteArray> paths;
  // Cleared on each call, so after several forms were tried only the last one's leftovers remain.
  others->clear();
  for (QByteArray line : text.split('\n')) {
    line = line.trimmed();  // "\r\n" line ends
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (auto path = FileUrlToPath(line))
      paths.append(*path);
    else if (auto uri = IsLocationUri(line) ? CanonicalLocationUri(line) : std::nullopt)
      paths.append(*uri);
    else
      others->append(line);
  }
  return paths;
}

}  // namespace

void EncodeClipboardFiles(const ClipboardFiles& files, QMimeData* data) {
  QByteArray uriList, gnome = files.cut ? "cut" : "copy";
  QString text;
  for (const QByteArray& path : files.paths) {
    // A location beyond the disk is its URI already.
    const QByteArray url = path.startsWith('/') ? PathToFileUrl(path) : path;
    uriList += url + "\r\n";
    gnome += '\n' + url;
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += path.startsWith('/') ? DecodeFileName(path) : QString::fromUtf8(path);
  }
  data->setData(QString::fromLatin1(kUriListMime), uriList);
  data->setData(QString::fromLatin1(kGnomeCopiedFilesMime), gnome);
  data->setData(QString::fromLatin1(kKdeCutSelectionMime), files.cut ? "1" : "0");
  data->setText(text);
}

std::optional<ClipboardFiles> DecodeClipboardFiles(const QMimeData* data,
                                                   QList<QByteArray>* others) {
  if (!data) return std::nullopt;
  ClipboardFiles files;
  QList<QByteArray> notFiles;
  const QString gnomeMime = QString::fromLatin1(kGnomeCopiedFilesMime);
  const QString uriMime = QString::fromLatin1(kUriListMime);
  if (data->hasFormat(gnomeMime)) {
    const QByteArray gnome = data->data(gnomeMime);
    const qsizetype nl = gnome.indexOf('\n');
    const QByteArray verb = (nl < 0 ? gnome : gnome.left(nl)).trimmed();
    // Any verb but "cut" counts as a copy, which leaves the sources in place.
    files.cut = verb == "cut";
    if (nl >= 0) files.paths = PathsOfLines(gnome.mid(nl + 1), &notFiles);
  }
  if (files.paths.isEmpty() && data->hasFormat(uriMime)) {
    files.paths = PathsOfLines(data->data(uriMime), &notFiles);
    const QString kdeMime = QString::fromLatin1(kKdeCutSelectionMime);
    // Replaces what GNOME's verb set: without KDE's mark, a bare URI list is a copy.
    files.cut = data->hasFormat(kdeMime) && data->data(kdeMime).trimmed() == "1";
  }
  // Newer Nautilus puts only text: "x-special/nautilus-clipboard\ncut\nfile://...".
  if (files.paths.isEmpty() && data->hasFormat(QStringLiteral("text/plain"))) {
    const QByteArray text = data->data(QStringLiteral("text/plain"));
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() >= 3 && lines[0].trimmed() == "x-special/nautilus-clipboard") {
      files.cut = lines[1].trimmed() == "cut";
      // Untrimmed sizes keep a "\r" counted, and the 2 is for the newlines split removed: 28 + 3 +
      // 2 = 33, where the first URL starts after "cut".
      files.paths = PathsOfLines(text.mid(lines[0].size() + lines[1].size() + 2), &notFiles);
    }
  }
  // Filled in even when no path was found and the result is empty.
  if (others) *others = notFiles;
  if (files.paths.isEmpty()) return std::nullopt;
  return files;
}
