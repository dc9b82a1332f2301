#pragma once
// TItemDelegate: draws a pane's items and edits their names in place. Items
// have one size per view style (uniform sizes keep large folders fast); the
// size column can be right-aligned; an edited name goes to the pane's rename
// (which renames on disk and reports a refusal), never straight into the model.
#include <QCache>
#include <QFont>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <functional>

class QLineEdit;
class TThumbsOptions;

class TItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TItemDelegate(QObject* parent = nullptr);

  // Every item's size (the mirror styles); invalid: Qt's own size.
  void SetItemSize(QSize size) { itemSize_ = size; }
  // Least row height (the details style).
  void SetRowHeight(int height) { rowHeight_ = height; }
  // Columns whose text is right-aligned.
  void SetRightAlignedColumns(QSet<int> columns) { rightAligned_ = std::move(columns); }
  // How thumbnails are highlighted (the pane's options, read as they change).
  void SetThumbsOptions(const TThumbsOptions* options) { thumbsOptions_ = options; }

  // True for an item on the clipboard as cut; none: no item is marked.
  std::function<bool(const QModelIndex& index)> IsCut;
  // How opaque a row is drawn: cut items and shown hidden items are faded.
  qreal RowOpacity(const QModelIndex& index) const;

  // A cell's text in place of the model's (a folder's measured size); a
  // null string: the model's. None: always the model's.
  std::function<QString(const QModelIndex& index)> TextOverride;

  // The colour of a comparison's mark on an item's row; invalid: none.
  std::function<QColor(const QModelIndex& index)> MarkColor;

  // The user finished editing a name (Enter or leaving the editor).
  std::function<void(const QModelIndex& index, const QString& newName)> OnRename;

  // Selects a name without its extension, so that typing keeps the type.
  static void SelectBaseName(QLineEdit* editor, bool folder);

  // The opacity a row's item gives it: hidden items (shown) are faded.
  static qreal ItemOpacity(const QModelIndex& index);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  // A name shaped once for the screen, kept while it is likely to be drawn again.
  struct ShapedText {
    QTextLayout full;
    qreal width = 0;   // natural width
    qreal height = 0;  // the line's height
    qreal ascent = 0;
    int elidedTo = -1;  // the width `elided` was made for; -1: none yet
    QTextLayout elided;
  };

  void PaintItem(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const;
  bool PaintOneLine(QPainter* painter, const QStyleOptionViewItem& option,
                    const QStyle* style) const;
  ShapedText* Shaped(const QString& text, const QFont& font) const;

  QSize itemSize_;
  int rowHeight_ = 0;
  QSet<int> rightAligned_;
  const TThumbsOptions* thumbsOptions_ = nullptr;
  mutable QCache<QString, ShapedText> shaped_{2000};
  mutable QFont shapedFont_;  // the font of every text in `shaped_`
};
