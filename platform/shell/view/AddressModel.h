#pragma once
// The items of a pane's address box: the Desktop, Home, Computer, the
// mounted volumes and the folders from the nearest of them down to the shown
// folder, each indented by its depth and with its icon. The box's edit field
// shows the full text of the chosen item (Qt::EditRole), the drop-down the
// names (Qt::DisplayRole).
#include <QAbstractListModel>
#include <QCompleter>
#include <QIcon>
#include <QStyledItemDelegate>
#include <vector>

#include "platform/shell/core/Namespace.h"

class TAddressModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { LevelRole = Qt::UserRole + 1, NamespaceRole };

  explicit TAddressModel(QObject* parent = nullptr);

  // Rebuilds the items around `current`; returns the row of `current`
  // (-1 when no folder is shown). `fullPath`: the edit text is the full
  // path (else the name only).
  int Build(const TNamespace* current, bool fullPath);
  TNamespace NamespaceAt(int row) const;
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
  };
  std::vector<Entry> entries_;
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

// Completes folder names while a path is typed; "~" stands for the home
// folder. The folders are read on Qt's file-information thread.
class TPathCompleter : public QCompleter {
  Q_OBJECT
 public:
  explicit TPathCompleter(QObject* parent);
  QStringList splitPath(const QString& path) const override;
};
