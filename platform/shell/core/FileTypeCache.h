#pragma once
// File types by name, from the shared MIME database, cached per extension.
// Looking a MIME type up costs microseconds even by extension, more than the
// stat of the file, so a folder model asks only for what it shows or sorts by,
// and this cache answers repeated extensions from a table. Names that the
// database matches by more than their extension ("Makefile", "README*",
// "*~") are keyed by the whole name.
//
// Threads: any thread may ask; the table is guarded by a reader-writer lock.
// Type numbers and the FileTypeInfo they refer to stay valid for the life of
// the process.
#include <QByteArrayView>
#include <QString>

struct FileTypeInfo {
  QString mimeName;         // "text/plain"
  QString comment;          // "plain text document"
  QString iconName;         // "text-plain"
  QString genericIconName;  // "text-x-generic"
};

class FileTypes {
 public:
  static constexpr quint32 kFolder = 0;       // a directory
  static constexpr quint32 kBrokenLink = 1;   // a link whose target is missing
  static constexpr quint32 kUnknown = 2;      // no pattern matches

  static FileTypes& Instance();
  // Loads the MIME database on a worker thread, so that the first item shown
  // does not wait for it.
  static void WarmUp();

  // The type of a file (not a folder) by its name.
  quint32 TypeOfFile(QByteArrayView name);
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
