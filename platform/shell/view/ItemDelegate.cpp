#include "platform/shell/view/ItemDelegate.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <algorithm>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/view/ExplorerListview.h"  // TThumbsOptions

namespace {

// The model's thumbnail as a pixmap for the screen the view is on: the image
// holds device pixels, so the pixmap carries the view's pixel ratio and is
// drawn crisp, centred in the icon's place.
QPixmap ThumbnailPixmap(const QModelIndex& index, const QWidget* widget) {
  const QVariant thumb = index.data(TFolderModel::ThumbnailRole);
  if (!thumb.canConvert<QImage>()) return {};
  const QImage image = thumb.value<QImage>();
  if (image.isNull()) return {};
  const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
  const QString key = QStringLiteral("hexapane-thumb-%1-%2").arg(image.cacheKey()).arg(ratio);
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, pixmap);
  }
  return pixmap;
}

}  // namespace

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
    const QPixmap thumb = ThumbnailPixmap(index, option->widget);
    if (!thumb.isNull()) {
      option->icon = QIcon(thumb);
      option->features |= QStyleOptionViewItem::HasDecoration;
    }
  }
}

qreal TItemDelegate::ItemOpacity(const QModelIndex& index) {
  return index.data(TFolderModel::IsHiddenRole).toBool() ? 0.5 : 1.0;
}

qreal TItemDelegate::RowOpacity(const QModelIndex& index) const {
  if (IsCut && IsCut(index.siblingAtColumn(0))) return 0.45;
  return ItemOpacity(index);
}

void TItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const qreal opacity = RowOpacity(index);
  if (opacity >= 1.0) {
    PaintItem(painter, option, index);
    return;
  }
  painter->save();
  painter->setOpacity(painter->opacity() * opacity);
  PaintItem(painter, option, index);
  painter->restore();
}

void TItemDelegate::PaintItem(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (!thumbsOptions_ || thumbsOptions_->Highlight() == thNone) return;
  if (index.column() != 0 || option.decorationSize.width() < 64) return;
  const QPixmap thumb = ThumbnailPixmap(index, option.widget);
  if (thumb.isNull()) return;
  // A frame around the picture: one colour, or one per kind of file.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
  const QSize shown = (QSizeF(thumb.size()) / thumb.devicePixelRatio()).toSize();
  QRect frame(QPoint(), shown);
  frame.moveCenter(area.center());
  QColor color = option.palette.color(QPalette::Highlight);
  if (thumbsOptions_->Highlight() == thMultipleColors) {
    const QString mime = index.data(TFolderModel::MimeTypeRole).toString();
    const QString kind = mime.section(QLatin1Char('/'), 0, 0);
    color = QColor::fromHsv(int(qHash(kind) % 360), 120, 200);
  }
  painter->save();
  painter->setPen(QPen(color, 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(frame.adjusted(-1, -1, 0, 0));
  painter->restore();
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
