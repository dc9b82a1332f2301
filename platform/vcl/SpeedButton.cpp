/*
 * Fills the control with a flat QToolButton and passes its clicks to OnClick through RunHandler.
 */
#include "platform/vcl/SpeedButton.h"

#include "platform/vcl/Application.h"

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name)
    : TControl(parent, name), button_(new QToolButton(this)) {
  button_->setObjectName(name + QStringLiteral("Button"));
  // Neither the button nor the control accepts focus, so a click leaves the keyboard where it was.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  connect(button_, &QToolButton::clicked, this, [this] {
    if (OnClick) RunHandler([this] { OnClick(this); });
  });
}

void TSpeedButton::SetGlyph(const QIcon& icon, QSize size) {
  button_->setIcon(icon);
  button_->setIconSize(size);
}

void TSpeedButton::Resized() {
  button_->setGeometry(0, 0, std::max(0, Width()), std::max(0, Height()));
}
