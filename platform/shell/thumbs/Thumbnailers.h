#pragma once
// The freedesktop thumbnailers installed on the system
// (<data dir>/thumbnailers/*.thumbnailer): which MIME types each handles and
// the command that makes a PNG. Commands run with an argument list, never
// through a shell, with a time limit; their output is used only if it is a
// real PNG. Any thread.
//
// The installed ones are read once per process, on a worker: six panes
// starting together ask once, and none waits for the disk.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class Thumbnailers {
 public:
  using Delivery = std::function<void(std::shared_ptr<const Thumbnailers>)>;
  // Hands the installed thumbnailers to `deliver` once they are read: on
  // the worker that read them, or at once on the caller's thread when they
  // were read before. The first call starts the reading. `deliver` should
  // post them to its receiver (a JobChannel) and do nothing else.
  static void WhenInstalled(Delivery deliver);
  // How often this process has read the installed ones (once at most).
  static int InstalledReads();

  // Reads the .thumbnailer files of the XDG data dirs (the user's first).
  // Disk work: for a worker.
  static std::shared_ptr<const Thumbnailers> Load();
  // Reads the .thumbnailer files of the given folders, earlier first.
  static std::shared_ptr<const Thumbnailers> LoadFrom(const QStringList& dirs);

  bool Handles(const QString& mime) const { return exec_.contains(mime); }
  // Runs the thumbnailer of `mime` for the file; a thumbnail at most
  // `edge` pixels on a side, or null (none, failed, timed out, cancelled).
  QImage Run(const QString& mime, const QByteArray& rawPath, const QByteArray& uri, int edge,
             const std::atomic<bool>& cancelled,
             std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // The argument list of an Exec= line for one file (%i %o %s %u %%).
  static QStringList ExpandExec(const QStringList& exec, const QString& input,
                                const QString& output, int size, const QString& uri);
  // Splits an Exec= value into arguments (desktop entry quoting).
  static QStringList SplitExec(const QString& exec);

 private:
  QHash<QString, QStringList> exec_;  // MIME type → Exec= split into arguments
};
