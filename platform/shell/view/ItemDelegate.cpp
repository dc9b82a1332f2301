#include "platform/shell/view/ItemDelegate.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/model/FolderModel.h"

TItemDelegate::TItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize TItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (itemSize_.isValid()) return itemSize_;
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  size.setHeight(std::max(size.height(), rowHeight_));
  return size;
}

void TItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Control and invisible characters draw as escapes, never as they act.
  // From the model's text: Qt's display text has already made a newline a
  // line separator.
  const QVariant display = index.data(Qt::DisplayRole);
  if (display.typeId() == QMetaType::QString) option->text = VisibleName(display.toString());
  if (index.column() != 0) {
    const Qt::Alignment horizontal =
        rightAligned_.contains(index.column()) ? Qt::AlignRight : Qt::AlignLeft;
    option->displayAlignment = horizontal | Qt::AlignVCenter;
  }
  // A thumbnail, once one has been made, stands in for the icon at large sizes.
  if (index.column() == 0 && option->decorationSize.width() >= 64) {
    const QVariant thumb = index.data(TFolderModel::ThumbnailRole);
    if (thumb.canConvert<QImage>()) {
      const QImage image = thumb.value<QImage>();
      if (!image.isNull()) {
        const QString key = QStringLiteral("hexapane-thumb-%1").arg(image.cacheKey());
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
          pixmap = QPixmap::fromImage(image);
          QPixmapCache::insert(key, pixmap);
        }
        option->icon = QIcon(pixmap);
        option->features |= QStyleOptionViewItem::HasDecoration;
      }
    }
  }
}

QWidget* TItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  editor->setObjectName(QStringLiteral("NameEditor"));
  editor->setFrame(true);
  return editor;
}

void TItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  QVariant value = index.data(Qt::EditRole);
  if (!value.isValid()) value = index.data(Qt::DisplayRole);
  // The editor shows what the row shows; the escapes turn back into the
  // characters when the name is taken (setModelData), so an edit keeps them.
  line->setText(VisibleName(value.toString()));
  SelectBaseName(line, index.data(TFolderModel::IsFolderRole).toBool());
}

void TItemDelegate::SelectBaseName(QLineEdit* editor, bool folder) {
  const int dot = int(editor->text().lastIndexOf(u'.'));
  if (!folder && dot > 0)
    editor->setSelection(0, dot);
  else
    editor->selectAll();
}

void TItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                 const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line && OnRename) OnRename(index, NameFromVisible(line->text()));
}
