#pragma once
// TPaneMessage: a line at the top of a pane that tells what went wrong (a
// folder that cannot be listed, a name the file system refused) or what
// happened (the shown folder vanished). It never blocks: the pane stays
// usable, and the line goes when the pane shows another folder or the user
// closes it.
#include <QFrame>

class QLabel;
class QToolButton;

class TPaneMessage : public QFrame {
  Q_OBJECT
 public:
  enum Kind { Information, Error };
  explicit TPaneMessage(QWidget* parent);

  void Show(const QString& text, Kind kind);
  void Clear();
  // The text shown; "" when the line is hidden.
  QString Text() const;
  Kind MessageKind() const { return kind_; }

 private:
  QLabel* icon_;
  QLabel* label_;
  QToolButton* close_;
  Kind kind_ = Information;
};
