#pragma once
// The files on the clipboard as cut (by Hexapane, or by another program
// through the GNOME or KDE cut marker), for the panes to draw faded until
// they are pasted or the clipboard changes. The clipboard is read once per
// change, not per painted row; a pane asks by folder and name.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>

class TCutMarks : public QObject {
  Q_OBJECT
 public:
  // The program's watcher (GUI thread), made on first use; it reads the
  // clipboard then and at every change.
  static TCutMarks& Instance();

  bool IsEmpty() const { return byFolder_.isEmpty(); }
  // True when the entry `rawName` of the folder `dir` is on the clipboard as cut.
  bool Contains(const QByteArray& dir, const QByteArray& rawName) const;
  // The folders that hold cut files.
  QList<QByteArray> Folders() const { return byFolder_.keys(); }

 signals:
  // The marks changed in these folders (marks came or went).
  void changed(const QSet<QByteArray>& folders);

 private:
  explicit TCutMarks(QObject* parent);
  void Read();

  QHash<QByteArray, QSet<QByteArray>> byFolder_;  // folder -> raw names
};
