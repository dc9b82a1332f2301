#pragma once
// A temporary folder of files for the model tests, made with raw system
// calls so that names need not be valid UTF-8, and helpers to wait for a
// folder model.
#include <QByteArray>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QTemporaryDir>

class FolderModel;

class TestTree {
 public:
  TestTree();
  // Removes the tree with raw system calls: QTemporaryDir cannot remove
  // names that are not valid UTF-8.
  ~TestTree();
  bool IsValid() const { return dir_.isValid(); }
  QByteArray Path() const { return path_; }
  QByteArray PathOf(const QByteArray& rawName) const { return path_ + '/' + rawName; }
  // A file of `size` bytes (sparse), modified at `mtimeSecs` when given.
  void File(const QByteArray& rawName, qint64 size = 0, qint64 mtimeSecs = -1) const;
  void Dir(const QByteArray& rawName) const;
  void Link(const QByteArray& target, const QByteArray& rawName) const;
  void Remove(const QByteArray& rawName) const;
  bool Exists(const QByteArray& rawName) const;

 private:
  QTemporaryDir dir_;
  QByteArray path_;
};

// Waits for LoadFinished or LoadFailed of a listing started before; false
// when neither came.
bool WaitForLoad(FolderModel& model);
// Starts listing `path` and waits for it.
bool LoadFolder(FolderModel& model, const QByteArray& path);
// The rows' raw names, top to bottom.
QList<QByteArray> RowNames(const FolderModel& model);
// Renames the row's item on disk as the pane's commands do, and shows it in
// the row: true when the row was renamed (or the name is the same), false
// with the message.
bool RenameAndWait(FolderModel& model, const QModelIndex& index, const QString& newName,
                   QString* error);
