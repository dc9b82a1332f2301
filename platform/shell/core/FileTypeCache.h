#pragma once
// File types by name, from the shared MIME database, cached per extension.
// Looking a MIME type up costs microseconds even by extension, more than the
// stat of the file, so a folder model asks only for what it shows or sorts by,
// and this cache answers repeated extensions from a table. Names that the
// database matches by more than their extension ("Makefile", "README*",
// "*~") are keyed by the whole name.
//
// Threads: any thread may ask; the table is guarded by a reader-writer lock,
// held only for short lookups: the database's patterns are read (100 ms and
// more on a busy machine) outside it, so that what paints never waits for
// them (TryTypeOfFile). Type numbers and the FileTypeInfo they refer to stay
// valid for the life of the process.
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <functional>

struct FileTypeInfo {
  QString mimeName;         // "text/plain"
  QString comment;          // "plain text document"
  QString iconName;         // "text-plain"
  QString genericIconName;  // "text-x-generic"
};

class FileTypes {
 public:
  static constexpr quint32 kFolder = 0;           // a directory
  static constexpr quint32 kBrokenLink = 1;       // a link whose target is missing
  static constexpr quint32 kUnknown = 2;          // no pattern matches
  static constexpr quint32 kNotYet = 0xFFFFFFFF;  // TryTypeOfFile: not loaded yet

  static FileTypes& Instance();
  // Loads the MIME database on a worker thread, so that the first item shown
  // does not wait for it.
  static void WarmUp();

  // True once the patterns are read; from then on no lookup waits long.
  static bool IsLoaded();
  // Calls `fn` on `context`'s thread (the GUI thread) once the patterns are
  // read, queued, never from within this call; dropped with `context`. Call
  // on the thread `context` lives in.
  static void WhenLoaded(QObject* context, std::function<void()> fn);

  // For tests: `gate` runs on the thread that reads the patterns, before it
  // reads them, and may block to hold them back. Set before any lookup.
  static void SetLoadGateForTests(std::function<void()> gate);

  // The type of a file (not a folder) by its name; reads the patterns first
  // when they are not yet (waiting for a warm-up that is reading them).
  quint32 TypeOfFile(QByteArrayView name);
  // The same, or kNotYet at once while the patterns are not read yet.
  quint32 TryTypeOfFile(QByteArrayView name);
  const FileTypeInfo& Info(quint32 type);

 private:
  FileTypes();
  struct Private;
  Private* d;  // lives as long as the process: workers may still ask at exit
};

// The extension after the last dot, "" when there is none ("a.tar.gz" gives
// "gz"; ".bashrc" gives "").
QByteArrayView FileExtension(QByteArrayView name);
// Extensions in the same order as names (NameOrder.h); <0, 0, >0.
int CompareExtensions(QByteArrayView a, QByteArrayView b);
