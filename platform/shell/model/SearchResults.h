#pragma once
// SearchResults: a search's hits as the rows of a virtual folder, "Search:
// report in ~/Documents": the name, the folder it lies in (from the folder
// searched), its size and its date. The rows come while the search runs;
// sorted by a column, each new one goes where the order puts it. Rows that
// went (to the trash) are taken out by path. GUI thread only.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/shell/model/FolderSearch.h"

class SearchResults : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Name, Folder, Size, Modified, ColumnCount };
  enum Role { RawPathRole = Qt::UserRole + 1, IsFolderRole, SizeRole, ModifiedRole };

  explicit SearchResults(FolderSearch* search, QObject* parent = nullptr);

  FolderSearch* Search() const { return search_; }
  const SearchHit& Hit(int row) const { return search_->Hits()[order_[size_t(row)]]; }
  QByteArray PathOf(const QModelIndex& index) const;
  // Takes these paths' rows out (they are gone).
  void Forget(const QList<QByteArray>& paths);

  // "Search: report in ~/Documents".
  QString Title() const;
  // "12 found, 3 could not be read" (", searching…" while it runs).
  QString StatusText() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void sort(int column, Qt::SortOrder order) override;
  // Hits drag out as files do (to a pane, to another program).
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

 private:
  bool Before(size_t a, size_t b) const;
  // Runs `change` on the order of the rows; the persistent indexes follow.
  void Reorder(const std::function<void()>& change);
  void Started();
  void HitsAdded(int first, int count);
  // Sorted, the hits that came wait to be merged into the rows at once.
  void MergeWaiting();

  FolderSearch* search_;
  std::vector<size_t> order_;    // rows: indexes into the search's hits
  std::vector<bool> gone_;       // hits taken out, by index
  std::vector<size_t> waiting_;  // hits not rows yet (sorted only)
  QTimer* merge_ = nullptr;
  int sortColumn_ = -1;  // -1: in the order found
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
