#pragma once
// TSpeedButton: a flat tool button that never takes the keyboard focus.
#include <QIcon>
#include <QToolButton>

#include "platform/vcl/Control.h"

class TSpeedButton : public TControl {
  Q_OBJECT
 public:
  explicit TSpeedButton(QWidget* parent, const QString& name = {});
  bool Flat() const { return button_->autoRaise(); }
  void SetFlat(bool v) { button_->setAutoRaise(v); }
  void SetGlyph(const QIcon& icon, QSize size);
  void SetHint(const QString& hint) { button_->setToolTip(hint); }
  QToolButton* Button() const { return button_; }
  // Clicks it as the user would.
  void Click() { button_->click(); }

  TNotifyEvent OnClick;

 protected:
  void Resized() override;

 private:
  QToolButton* button_;
};
