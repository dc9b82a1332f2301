#pragma once
// TFolderModel: the items of one folder, listed on a worker thread in batches
// and kept sorted off the GUI thread; one row per item, one column per detail.
//
// Threads: the GUI thread owns the model and everything it shows. A listing
// runs on a worker and hands batches of plain values to the GUI thread; every
// batch carries the load generation, and a batch of a folder the model has
// left is dropped. Type names and icons are computed on demand for what is
// shown or sorted, and cached per extension and MIME type.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QIcon>
#include <QString>
#include <memory>

#include "platform/shell/Namespace.h"

// How the Type column compares items.
enum TFileSort { fsFileType, fsFileExtension };
enum TSortDirection { sdAscending, sdDescending };

class TFolderModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Extra roles beyond Qt's display, decoration, edit and tooltip roles.
  enum Role {
    NamespaceRole = Qt::UserRole + 1,  // TNamespace of the item
    RawNameRole,                       // QByteArray: the name's raw bytes
    IsFolderRole,                      // bool: opens as a folder in the pane
    SizeRole,                          // qint64 bytes (-1 for folders)
    ModifiedRole,                      // QDateTime
    MimeTypeRole,                      // QString MIME type name
    HintRole,                          // QString: detailed hint text
    ThumbnailRole,                     // QImage, when one has been made
  };

  explicit TFolderModel(QObject* parent = nullptr);
  ~TFolderModel() override;

  // Starts listing `folder` (an empty model at once, then batches).
  void SetFolder(const TNamespace& folder);
  const TNamespace& Folder() const;
  // Lists the current folder again, keeping rows that still exist (their
  // QModelIndexes stay valid), so that selection and focus survive.
  void Reload();
  // Empties the model but keeps the folder (an inactive pane).
  void Clear();
  bool IsLoading() const;

  // Column captions of the current folder ("Name", "Size", "Type",
  // "Date Modified" for file-system folders).
  QStringList ColumnCaptions() const;

  // Sorting. column -1 keeps the listing order. Folders always come first.
  void SortTree(int column, TSortDirection direction);
  int SortColumn() const;
  TSortDirection SortDirection() const;
  TFileSort FileSort() const;
  // Sorts again when the Type column is the sort column.
  void SetFileSort(TFileSort sort);

  // Item access.
  TNamespace ItemNamespace(const QModelIndex& index) const;
  // The row of the item with this full path (raw bytes or text), or invalid.
  QModelIndex IndexOfPath(const QByteArray& rawPath) const;
  QModelIndex IndexOfPath(const QString& path) const;

  // Incremental updates: these names in the current folder have changed (were
  // created, removed, renamed, written). They are looked at again off the GUI
  // thread, then rows are inserted, updated or removed in place.
  void ApplyChanges(const QList<QByteArray>& names);

  // Renames an item on disk; false with a message when the file system
  // refuses or the name is taken.
  bool Rename(const QModelIndex& index, const QString& newName, QString* error);

  // QAbstractItemModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;

 signals:
  void LoadStarted();
  void FirstBatch();    // the first rows of a listing arrived
  void LoadFinished();  // listed and sorted
  // The listing failed: permission denied, folder gone ... (a clear message).
  void LoadFailed(const QString& message);
  // The shown folder no longer exists (deleted, unmounted).
  void FolderVanished();

 private:
  // (members as the implementation needs; no private-implementation class)
};
