/*
 * Builds a table from MIME type to command out of .thumbnailer files, and runs such a command as a
 * child process to get a picture. LoadFrom reads the files through ReadEntry, splits each Exec
 * value with SplitExec and fills exec_; Run only looks the type up, puts the file's values in with
 * ExpandExec and reads the PNG that the command leaves. Splitting comes before expansion, so a
 * path with spaces stays one argument.
 */
#include "platform/shell/thumbs/Thumbnailers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/shell/thumbs/ImageDecode.h"

namespace {

// The keys of the [Thumbnailer Entry] group. Read by hand: QSettings takes
// the ';' that separates MIME types for the start of a comment.
QHash<QString, QString> ReadEntry(const QString& path) {
  QHash<QString, QString> keys;
  QFile file(path);
  // A file that can't be opened or is larger than 64 KiB gives an empty map, which LoadFrom skips
  // because it has no Exec.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 64 * 1024) return keys;
  bool inGroup = false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1String("[Thumbnailer Entry]");
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Splits at the first '=' only: "Exec=foo --size=%s" gives the key Exec and the value "foo
    // --size=%s". Lines with no '=' or an empty key are dropped.
    if (!inGroup || eq <= 0) continue;
    keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return keys;
}

}  // namespace

std::shared_ptr<const Thumbnailers> Thumbnailers::Load() {
  return LoadFrom(QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                            QStringLiteral("thumbnailers"),
                                            QStandardPaths::LocateDirectory));
}

std::shared_ptr<const Thumbnailers> Thumbnailers::LoadFrom(const QStringList& dirs) {
  auto t = std::make_shared<Thumbnailers>();
  for (const QString& dir : dirs) {
    const QStringList files =
        QDir(dir).entryList({QStringLiteral("*.thumbnailer")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
      const QHash<QString, QString> entry = ReadEntry(dir + QLatin1Char('/') + name);
      const QString tryExec = entry.value(QStringLiteral("TryExec"));
      const QStringList exec = SplitExec(entry.value(QStringLiteral("Exec")));
      const QString mimes = entry.value(QStringLiteral("MimeType"));
      if (exec.isEmpty()) continue;
      // TryExec may be a program name looked up in PATH or the path of an existing file; an entry
      // that meets neither is skipped.
      if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
          !QFile::exists(tryExec))
        continue;
      if (QStandardPaths::findExecutable(exec.first()).isEmpty()) continue;
      for (const QString& mime : mimes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString m = mime.trimmed();
        // The first entry to claim a type keeps it, so earlier folders win, then earlier file
        // names.
        if (!m.isEmpty() && !t->exec_.contains(m)) t->exec_.insert(m, exec);
      }
    }
  }
  return t;
}

QStringList Thumbnailers::SplitExec(const QString& exec) {
  QStringList args;
  QString current;
  // `any` records that an argument has begun, even an empty one: a "" b gives three arguments, the
  // middle one empty.
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      // A backslash escapes only inside quotes; outside them it is an ordinary character.
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        current += exec.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('"')) {
      // A quote doesn't end the argument in progress: foo"b c"d becomes the single argument foob
      // cd.
      quoted = any = true;
    } else if (c.isSpace()) {
      if (any) args << current;
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args << current;
  return args;
}

// Gives exactly one argument for each one in `exec`: "-s%s" with size 256 becomes "-s256".
// Inserted text is not scanned again, so a '%' in a file name stays as it is.
QStringList Thumbnailers::ExpandExec(const QStringList& exec, const QString& input,
                                     const QString& output, int size, const QString& uri) {
  QStringList out;
  for (const QString& arg : exec) {
    QString expanded;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      if (arg.at(i) != QLatin1Char('%') || i + 1 >= arg.size()) {
        expanded += arg.at(i);
        continue;
      }
      switch (arg.at(++i).unicode()) {
        case 'i':
          expanded += input;
          break;
        case 'o':
          expanded += output;
          break;
        case 's':
          expanded += QString::number(size);
          break;
        case 'u':
          expanded += uri;
          break;
        case '%':
          expanded += QLatin1Char('%');
          break;
        default:
          break;  // unknown field codes are dropped
      }
    }
    out << expanded;
  }
  return out;
}

QImage Thumbnailers::Run(const QString& mime, const QByteArray& rawPath, const QByteArray& uri,
                         int edge, const std::atomic<bool>& cancelled,
                         std::chrono::milliseconds timeout) const {
  const auto it = exec_.constFind(mime);
  if (it == exec_.constEnd()) return {};
  // The folder and the PNG in it are deleted when this function returns, so the picture must be
  // read before that.
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString output = dir.filePath(QStringLiteral("thumb.png"));
  const QStringList args =
      ExpandExec(*it, QFile::decodeName(rawPath), output, edge, QString::fromLatin1(uri));
  QProcess process;
  process.setProgram(args.first());
  process.setArguments(args.mid(1));
  // With all three streams on the null device, the child can't wait for input or block on a full
  // output pipe.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(2000)) return {};
  // Waits in slices so that cancelling (the pane left the folder) stops it soon.
  const auto slice = std::chrono::milliseconds(50);
  auto waited = std::chrono::milliseconds(0);
  // At the default limit of 10 s, the loop gives up after 200 slices of 50 ms. The time spent
  // starting the process is not counted.
  while (!process.waitForFinished(int(slice.count()))) {
    waited += slice;
    if (cancelled.load() || waited >= timeout || process.state() == QProcess::NotRunning) {
      if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
      }
      return {};
    }
  }
  // A crash or a nonzero exit code discards the output, even if a file was written.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return thumbdecode::ReadPng(output, edge);
}
