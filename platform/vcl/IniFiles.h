#pragma once
// TIniFile: an INI text of sections and "key=value" lines. Reading a missing
// file gives an empty text and creates nothing; lines the program does not
// touch (comments, other sections and keys, their order) are kept byte for
// byte. Writes are collected and committed by UpdateFile in one step: the new
// text goes to a temporary file in the same folder, is synced and renamed
// over the old one, so a failed or interrupted save leaves the previous file
// whole. New text is written as UTF-8; values have no length limit.
//
// The file may be anything a user or a broken disk left there: lookups scan
// the bytes without building per-line structures, so a huge file costs time
// in proportion to its size and memory about twice its size, never more.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "platform/vcl/Exceptions.h"

// A settings file that could not be written: "Unable to write to <path>".
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

class TIniFile {
 public:
  // Reads the file now; a missing or unreadable file reads as empty.
  explicit TIniFile(const QString& fileName);
  // Writes not committed by UpdateFile are dropped: an operation that failed
  // halfway leaves the file as it was.
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  QString FileName() const { return fileName_; }

  // The value of the first key of that name in the first section of that
  // name (names compare without regard to case, blanks around names and
  // values ignored), or `def` when there is none. A key present with an
  // empty value gives "".
  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Sets the value (a new key goes to the end of its section, a new section
  // to the end of the file). Line breaks in the value become blanks, so that
  // it stays one line.
  void WriteString(const QString& section, const QString& key, const QString& value);
  bool SectionExists(const QString& section) const;

  // Commits the writes; throws EIniFileException "Unable to write to %s".
  // A file the user may change in a folder that refuses a new file beside
  // it is written in place instead (WrittenInPlace).
  void UpdateFile();
  bool WrittenInPlace() const { return writtenInPlace_; }

  // Removes the temporaries that saves of `fileName` left behind when they
  // were killed: those of processes no longer running, and those without an
  // owner in their name older than `ageSeconds`. Only the user's own files.
  // Returns how many went. Reads the folder: not for the GUI thread.
  static int RemoveStaleTemporaries(const QString& fileName, qint64 ageSeconds = 600);
  bool Modified() const { return !pending_.empty(); }

  // The text as UpdateFile would write it now.
  QByteArray Text() const;
  // Replaces what was read from the file (tests and fuzzing).
  void SetText(const QByteArray& text);

  // Tests make the commit fail; returning true fails it.
  static std::function<bool()> FailWriteForTesting;
  // Tests make the folder refuse the temporary (as it does for a user who
  // may not write there, which root always may).
  static std::function<bool()> RefuseTemporaryForTesting;

 private:
  struct Span {
    qsizetype begin = -1, end = -1;  // the section's lines after its header
  };
  struct PendingSection {
    QString name;
    std::vector<std::pair<QString, QString>> keys;  // in the order first written
  };
  Span FindSection(const QString& section) const;
  const QString* PendingValue(const QString& section, const QString& key) const;

  QString fileName_;
  QByteArray text_;  // as read
  std::vector<PendingSection> pending_;
  mutable QHash<QString, Span> spans_;
  bool writtenInPlace_ = false;  // looked-up sections, by lower-case name
};
