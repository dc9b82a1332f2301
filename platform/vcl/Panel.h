#pragma once
// TPanel: a plain container control (no caption, bevel or border here).
#include "platform/vcl/Control.h"

class TPanel : public TControl {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent, const QString& name = {}) : TControl(parent, name) {}
};
