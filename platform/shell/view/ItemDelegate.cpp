#include "platform/shell/view/ItemDelegate.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLine>
#include <QtMath>
#include <algorithm>
#include <memory>

#include "platform/shell/core/VisibleName.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/view/ExplorerListview.h"  // TThumbsOptions

namespace {

// The model's thumbnail as a pixmap for the screen the view is on: the image
// holds device pixels, so the pixmap carries the view's pixel ratio and is
// drawn crisp, centred in the icon's place.
QPixmap ThumbnailPixmap(const QModelIndex& index, const QWidget* widget) {
  const QVariant thumb = index.data(FolderModel::ThumbnailRole);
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

// Styles whose items Qt's common style code draws; PaintOneLine draws them
// the same way. Other styles (and style sheets) draw their own.
// A line as wide as any name: the text is placed by the caller.
constexpr qreal kOneLineWidth = 1e6;

bool DrawsCommonItems(const QStyle* style) {
  return style && qstrcmp(style->metaObject()->className(), "QFusionStyle") == 0;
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
  if (TextOverride) {
    const QString text = TextOverride(index);
    if (!text.isNull()) option->text = text;
  }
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
  return index.data(FolderModel::IsHiddenRole).toBool() ? 0.5 : 1.0;
}

qreal TItemDelegate::RowOpacity(const QModelIndex& index) const {
  if (IsCut && IsCut(index.siblingAtColumn(0))) return 0.45;
  return ItemOpacity(index);
}

void TItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  if (MarkColor) {
    // A comparison's mark: the row on a wash of its colour, and a bar of
    // it before the name, so that it reads in every style.
    if (const QColor mark = MarkColor(index); mark.isValid()) {
      QColor wash = mark;
      wash.setAlpha(48);
      painter->fillRect(option.rect, wash);
      if (index.column() == 0)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
                          mark);
    }
  }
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
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  if (!PaintOneLine(painter, opt, style))
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  if (!thumbsOptions_ || thumbsOptions_->Highlight() == thNone) return;
  if (index.column() != 0 || option.decorationSize.width() < 64) return;
  const QPixmap thumb = ThumbnailPixmap(index, option.widget);
  if (thumb.isNull()) return;
  // A frame around the picture: one colour, or one per kind of file.
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
  const QSize shown = (QSizeF(thumb.size()) / thumb.devicePixelRatio()).toSize();
  QRect frame(QPoint(), shown);
  frame.moveCenter(area.center());
  QColor color = option.palette.color(QPalette::Highlight);
  if (thumbsOptions_->Highlight() == thMultipleColors) {
    const QString mime = index.data(FolderModel::MimeTypeRole).toString();
    const QString kind = mime.section(QLatin1Char('/'), 0, 0);
    color = QColor::fromHsv(int(qHash(kind) % 360), 120, 200);
  }
  painter->save();
  painter->setPen(QPen(color, 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(frame.adjusted(-1, -1, 0, 0));
  painter->restore();
}

// An item of one line with its icon on the left (details, list, small
// icons), drawn as Qt's common style code draws it, but with its text shaped
// once and kept: shaping every visible name again on every paint was most of
// a pane's paint time. Anything else is left to the style.
bool TItemDelegate::PaintOneLine(QPainter* p, const QStyleOptionViewItem& opt,
                                 const QStyle* style) const {
  using Item = QStyleOptionViewItem;
  if (opt.decorationPosition != Item::Left || opt.direction != Qt::LeftToRight ||
      (opt.features & (Item::WrapText | Item::HasCheckIndicator)) ||
      (opt.state & (QStyle::State_Editing | QStyle::State_HasFocus)) || !DrawsCommonItems(style))
    return false;
  ShapedText* text = nullptr;
  if (!opt.text.isEmpty()) {
    text = Shaped(opt.text, opt.font);
    if (!text) return false;
  }
  const QWidget* widget = opt.widget;
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
  const bool hasIcon = (opt.features & Item::HasDecoration) && !opt.decorationSize.isEmpty();
  const QRect iconPlace(opt.rect.x(), opt.rect.y(),
                        hasIcon ? opt.decorationSize.width() + 2 * margin : 0, opt.rect.height());
  QRect display = opt.rect;
  if (hasIcon) display.setLeft(iconPlace.right() + 1);
  // Where the text goes: the whole cell beside the icon when the row is
  // drawn selected as a whole, else a box of the text's own size in it.
  QRect box = display;
  if (text && !opt.showDecorationSelected) {
    const QSize natural(qCeil(text->width) + 2 * margin, qCeil(text->height));
    box = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                              natural.boundedTo(display.size()), display);
  }
  const QRect area = box.adjusted(margin, 0, -margin, 0);
  const Qt::Alignment horizontal =
      QStyle::visualAlignment(opt.direction, opt.displayAlignment) & Qt::AlignHorizontal_Mask;
  const bool elide = text && text->width > area.width();
  // The style places a shortened name by rules of its own unless it is
  // left-aligned; such names (a narrow size column) are left to it.
  if (elide && !(horizontal & Qt::AlignLeft)) return false;

  p->save();
  p->setClipRect(opt.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, widget);
  if (hasIcon) {
    const QRect iconRect =
        QStyle::alignedRect(opt.direction, opt.decorationAlignment, opt.decorationSize, iconPlace);
    const QIcon::Mode mode = !(opt.state & QStyle::State_Enabled)   ? QIcon::Disabled
                             : (opt.state & QStyle::State_Selected) ? QIcon::Selected
                                                                    : QIcon::Normal;
    const QIcon::State state = (opt.state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
    opt.icon.paint(p, iconRect, opt.decorationAlignment, mode, state);
  }
  if (text) {
    QPalette::ColorGroup group =
        (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
      group = QPalette::Inactive;
    p->setPen(opt.palette.color(
        group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const int top = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                        QSize(area.width(), int(text->height)), area)
                        .top();
    if (!elide) {
      qreal offset = 0;
      if (horizontal & Qt::AlignRight)
        offset = area.width() - text->width;
      else if (horizontal & Qt::AlignHCenter)
        offset = std::trunc((area.width() - text->width) * 32) / 64;
      text->full.lineAt(0).draw(p, QPointF(area.x() + offset, top));
    } else {
      if (text->elidedTo != area.width()) {
        text->elidedTo = area.width();
        text->elided.setText(
            QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, area.width()));
        text->elided.beginLayout();
        QTextLine line = text->elided.createLine();
        if (line.isValid()) line.setLineWidth(kOneLineWidth);
        text->elided.endLayout();
      }
      // On the full text's baseline, as the style places it.
      const QTextLine line = text->elided.lineAt(0);
      if (line.isValid()) line.draw(p, QPointF(area.x(), top + text->ascent - line.ascent()));
    }
  }
  p->restore();
  return true;
}

TItemDelegate::ShapedText* TItemDelegate::Shaped(const QString& text, const QFont& font) const {
  if (!(font == shapedFont_)) {
    shaped_.clear();
    shapedFont_ = font;
  }
  if (ShapedText* known = shaped_.object(text)) return known->height > 0 ? known : nullptr;
  auto shaped = std::make_unique<ShapedText>();
  QTextOption option;
  option.setWrapMode(QTextOption::ManualWrap);
  option.setTextDirection(Qt::LeftToRight);
  for (QTextLayout* layout : {&shaped->full, &shaped->elided}) {
    layout->setTextOption(option);
    layout->setFont(font);
    layout->setCacheEnabled(true);  // keep the glyphs: drawing them again is the point
  }
  shaped->full.setText(text);
  shaped->full.beginLayout();
  QTextLine line = shaped->full.createLine();
  if (line.isValid()) line.setLineWidth(kOneLineWidth);
  // Text of more than one line is left to the style (height 0 marks it).
  const bool oneLine = line.isValid() && !shaped->full.createLine().isValid();
  shaped->full.endLayout();
  ShapedText* result = nullptr;
  if (oneLine) {
    shaped->width = line.naturalTextWidth();
    shaped->height = line.height();
    shaped->ascent = line.ascent();
    result = shaped.get();
  }
  shaped_.insert(text, shaped.release());
  return result;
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
  SelectBaseName(line, index.data(FolderModel::IsFolderRole).toBool());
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
