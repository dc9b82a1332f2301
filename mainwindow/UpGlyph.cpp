#include "mainwindow/UpGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn at the given scale so that it stays crisp on dense screens.
QPixmap Draw(qreal scale) {
  QPixmap pm(QSize(13, 16) * scale);
  pm.setDevicePixelRatio(scale);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Folder: tab and body.
  const QColor edge(150, 110, 20), body(246, 205, 80), tab(232, 182, 52);
  p.setPen(QPen(edge, 0.8));
  p.setBrush(tab);
  p.drawRoundedRect(QRectF(0.5, 6.5, 5.5, 2.5), 0.8, 0.8);
  p.setBrush(body);
  p.drawRoundedRect(QRectF(0.5, 8.0, 12.0, 7.5), 1.0, 1.0);
  // Arrow pointing up above the folder.
  const QColor green(40, 150, 40), dark(20, 95, 20);
  QPainterPath arrow;
  arrow.moveTo(8.5, 0.5);
  arrow.lineTo(12.5, 5.0);
  arrow.lineTo(10.0, 5.0);
  arrow.lineTo(10.0, 10.5);
  arrow.lineTo(7.0, 10.5);
  arrow.lineTo(7.0, 5.0);
  arrow.lineTo(4.5, 5.0);
  arrow.closeSubpath();
  p.setPen(QPen(dark, 0.8));
  p.setBrush(green);
  p.drawPath(arrow);
  return pm;
}

}  // namespace

QIcon UpFolderGlyph() {
  QIcon icon;
  icon.addPixmap(Draw(1));
  icon.addPixmap(Draw(2));
  return icon;
}
