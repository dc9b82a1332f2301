#pragma once
// The items of a pane's address box: the Desktop, Home, Computer, the
// mounted volumes and the folders from the nearest of them down to the shown
// folder, then the places (user folders, bookmarks, drives, the network and
// the trash), each indented by its depth and with its icon. The box's edit field
// shows the full text of the chosen item (Qt::EditRole), the drop-down the
// names (Qt::DisplayRole).
#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/Volumes.h"
#include "platform/shell/locations/Places.h"

class TAddressModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { LevelRole = Qt::UserRole + 1, NamespaceRole };

  explicit TAddressModel(QObject* parent = nullptr);

  // Rebuilds the items around `current`; returns the row of `current`
  // (-1 when no folder is shown). `fullPath`: the edit text is the full
  // path (else the name only).
  int Build(const TNamespace* current, bool fullPath);
  // The mounted volumes listed, as a worker read them last (the GUI thread
  // reads no mount table); true when they differ from those listed so far.
  bool SetVolumes(std::vector<VolumeInfo> volumes);
  // The places listed after the volumes (Places::All()).
  void SetPlaces(std::vector<Place> places) { places_ = std::move(places); }
  TNamespace NamespaceAt(int row) const;
  // The place at `row`, or null when the row is no place.
  const Place* PlaceAt(int row) const;
  // The text the edit field shows for a folder.
  static QString TextFor(const TNamespace& ns, bool fullPath);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Entry {
    TNamespace ns;
    int level = 0;
    QString name;
    QString text;
    QIcon icon;
    int place = -1;  // index in places_
  };
  std::vector<Entry> entries_;
  std::vector<Place> places_;
  std::vector<VolumeInfo> volumes_;  // sorted by mount point
};

// Draws the drop-down's items indented by their depth.
class TAddressDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
