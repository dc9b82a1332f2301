/*
 * Shows one message in a pane: Show fills in the text, icon and colours for the given kind and
 * makes the frame visible, and Clear empties and hides it again. The close button is wired
 * straight to Clear, and the frame starts out hidden.
 */
#include "platform/shell/view/PaneMessage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

TPaneMessage::TPaneMessage(QWidget* parent)
    : QFrame(parent),
      icon_(new QLabel(this)),
      label_(new QLabel(this)),
      close_(new QToolButton(this)) {
  setObjectName(QStringLiteral("PaneMessage"));
  setAutoFillBackground(true);
  setFrameShape(QFrame::NoFrame);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 2, 2);
  layout->setSpacing(4);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Plain text keeps a message that quotes a file name with angle brackets from being taken for
  // rich text.
  label_->setTextFormat(Qt::PlainText);
  label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  close_->setAutoRaise(true);
  close_->setText(QStringLiteral("×"));
  close_->setToolTip(tr("Close this message"));
  close_->setAccessibleName(tr("Close message"));
  close_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(icon_, 0, Qt::AlignTop);
  layout->addWidget(label_, 1);
  layout->addWidget(close_, 0, Qt::AlignTop);
  connect(close_, &QToolButton::clicked, this, &TPaneMessage::Clear);
  hide();
}

void TPaneMessage::Show(const QString& text, Kind kind) {
  kind_ = kind;
  label_->setText(text);
  setAccessibleName(text);
  const QStyle::StandardPixmap sp =
      kind == Error ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
  const int size = fontMetrics().height();
  icon_->setPixmap(style()->standardIcon(sp).pixmap(size, size));
  QPalette p = palette();
  p.setColor(QPalette::Window, kind == Error ? QColor(0xfc, 0xe4, 0xe1) : QColor(0xe3, 0xee, 0xfa));
  p.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
  setPalette(p);
  show();
}

void TPaneMessage::Clear() {
  label_->clear();
  hide();
}

QString TPaneMessage::Text() const {
  // isHidden() tells whether the line itself was hidden; isVisible() would also be false while a
  // parent is hidden, and the text would be lost.
  return isHidden() ? QString() : label_->text();
}
