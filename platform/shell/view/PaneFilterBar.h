#pragma once
// TPaneFilterBar: the quick filter's line in a pane, over its items: the
// text (narrowing the items as it is typed), wildcards or a regular
// expression, case, a pin that keeps the filter in other folders, and a
// close button. Esc in the text clears the filter and goes back to the
// list, as closing does; Enter and Down go back to the list keeping it.
// What it holds is the pane's PaneFilter; the line only shows and edits it.
#include <QFrame>
#include <functional>

class QLineEdit;
class QToolButton;
class PaneFilter;

class TPaneFilterBar : public QFrame {
  Q_OBJECT
 public:
  TPaneFilterBar(PaneFilter* filter, QWidget* parent);

  // Shows the line with the text selected, and puts the keyboard in it.
  void Open();
  // Clears the filter and hides the line.
  void Close();
  QLineEdit* Edit() const { return edit_; }

  // The user is done with the line (Enter, Down, Esc, close): the keys go
  // back to the items.
  std::function<void()> OnLeave;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FilterChanged();

  PaneFilter* filter_;
  QLineEdit* edit_;
  QToolButton* regex_;
  QToolButton* case_;
  QToolButton* pin_;
  QToolButton* close_;
};
