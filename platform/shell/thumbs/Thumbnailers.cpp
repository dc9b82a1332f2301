#include "platform/shell/thumbs/Thumbnailers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/shell/core/DesktopEntry.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/thumbs/ImageDecode.h"

namespace {

// The installed thumbnailers, and who waits for them. Never destroyed: the
// reading worker may finish while the process exits.
struct Installed {
  std::mutex mutex;
  bool started = false;
  std::shared_ptr<const Thumbnailers> read;
  std::vector<Thumbnailers::Delivery> waiting;
  std::atomic<int> reads{0};
};

Installed& TheInstalled() {
  static Installed* installed = new Installed;
  return *installed;
}

}  // namespace

void Thumbnailers::WhenInstalled(Delivery deliver) {
  Installed& in = TheInstalled();
  std::unique_lock lock(in.mutex);
  if (in.read) {
    const std::shared_ptr<const Thumbnailers> read = in.read;
    lock.unlock();
    deliver(read);
    return;
  }
  in.waiting.push_back(std::move(deliver));
  if (std::exchange(in.started, true)) return;
  lock.unlock();
  // Local files of the data dirs and a look along PATH: it ends by itself,
  // and the exit waits for it, as for the MIME database.
  StartFiniteWorker([] {
    Installed& in = TheInstalled();
    ++in.reads;
    std::shared_ptr<const Thumbnailers> read = Load();
    std::vector<Delivery> waiting;
    {
      std::lock_guard lock(in.mutex);
      in.read = read;
      waiting.swap(in.waiting);
    }
    for (Delivery& d : waiting) d(read);
  });
}

int Thumbnailers::InstalledReads() {
  return TheInstalled().reads.load();
}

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
      const std::optional<DesktopEntry> entry =
          DesktopEntry::Read(QFile::encodeName(dir + QLatin1Char('/') + name), "Thumbnailer Entry");
      if (!entry) continue;
      const QString tryExec = entry->Value(QStringLiteral("TryExec"));
      const QStringList exec = SplitExec(entry->Value(QStringLiteral("Exec")));
      if (exec.isEmpty()) continue;
      if (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() &&
          !QFile::exists(tryExec))
        continue;
      if (QStandardPaths::findExecutable(exec.first()).isEmpty()) continue;
      for (const QString& mime : entry->List(QStringLiteral("MimeType")))
        if (!t->exec_.contains(mime)) t->exec_.insert(mime, exec);
    }
  }
  return t;
}

QStringList Thumbnailers::SplitExec(const QString& exec) {
  QStringList args;
  QString current;
  bool quoted = false, any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
        current += exec.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == QLatin1Char('"')) {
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
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  const QString output = dir.filePath(QStringLiteral("thumb.png"));
  const QStringList args =
      ExpandExec(*it, QFile::decodeName(rawPath), output, edge, QString::fromLatin1(uri));
  QProcess process;
  process.setProgram(args.first());
  process.setArguments(args.mid(1));
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start();
  if (!process.waitForStarted(2000)) return {};
  // Waits in slices so that cancelling (the pane left the folder) stops it soon.
  const auto slice = std::chrono::milliseconds(50);
  auto waited = std::chrono::milliseconds(0);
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
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return thumbdecode::ReadPng(output, edge);
}
