/*
 * Ties a line of widgets to a PaneFilter in both directions. Edits go straight to the filter's
 * setters, and its changed signal brings the filter's state back through FilterChanged, so changes
 * made elsewhere show here too. The line starts hidden; Open shows it, while Close, or an emptied
 * filter the user isn't editing, hides it. Leaving the line is reported through OnLeave, which may
 * be unset and is tested before each call.
 */
#include "platform/shell/view/PaneFilterBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "platform/shell/model/PaneFilter.h"

namespace {

QToolButton* Toggle(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setCheckable(true);
  b->setAutoRaise(true);
  // Reached with Tab but not by a click, so switching an option with the mouse leaves the keyboard
  // in the text.
  b->setFocusPolicy(Qt::TabFocus);
  return b;
}

}  // namespace

TPaneFilterBar::TPaneFilterBar(PaneFilter* filter, QWidget* parent)
    : QFrame(parent), filter_(filter) {
  setObjectName(QStringLiteral("FilterBar"));
  setFrameShape(QFrame::NoFrame);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 2, 2);
  layout->setSpacing(2);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FilterText"));
  edit_->setPlaceholderText(tr("Filter: part of a name, *.jpg, …"));
  edit_->setAccessibleName(tr("Filter"));
  edit_->setClearButtonEnabled(true);
  edit_->installEventFilter(this);
  regex_ =
      Toggle(this, QStringLiteral("FilterRegex"), QStringLiteral(".*"), tr("Regular expression"));
  case_ = Toggle(this, QStringLiteral("FilterCase"), QStringLiteral("Aa"), tr("Match case"));
  pin_ =
      Toggle(this, QStringLiteral("FilterPin"), tr("Pin"), tr("Keep the filter in other folders"));
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("FilterClose"));
  close_->setText(QStringLiteral("✕"));
  close_->setToolTip(tr("Clear the filter (Esc)"));
  close_->setAccessibleName(tr("Clear the filter"));
  close_->setAutoRaise(true);
  close_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(edit_, 1);
  for (QToolButton* b : {regex_, case_, pin_, close_}) layout->addWidget(b);

  // No endless loop arises with FilterChanged: setChecked sends nothing when the state is the
  // same, and the text is compared before it is set.
  connect(edit_, &QLineEdit::textChanged, filter_, &PaneFilter::SetText);
  connect(regex_, &QToolButton::toggled, filter_, &PaneFilter::SetRegularExpression);
  connect(case_, &QToolButton::toggled, filter_, &PaneFilter::SetCaseSensitive);
  connect(pin_, &QToolButton::toggled, filter_, &PaneFilter::SetPinned);
  connect(close_, &QToolButton::clicked, this, [this] {
    Close();
    if (OnLeave) OnLeave();
  });
  connect(filter_, &PaneFilter::changed, this, &TPaneFilterBar::FilterChanged);
  setVisible(false);
}

void TPaneFilterBar::Open() {
  // Shown before the focus is asked for, since a hidden field can't take the keyboard.
  setVisible(true);
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
}

void TPaneFilterBar::Close() {
  filter_->Clear();
  // Hidden explicitly, because FilterChanged leaves the line up while the text has the focus, as
  // it does when Esc is pressed.
  setVisible(false);
}

// Rewriting an equal text would move the cursor to the end on each key typed in the middle, hence
// the comparison.
void TPaneFilterBar::FilterChanged() {
  // The filter changes from outside too (cleared at another folder).
  if (edit_->text() != filter_->Text()) edit_->setText(filter_->Text());
  regex_->setChecked(filter_->IsRegularExpression());
  case_->setChecked(filter_->CaseSensitive());
  pin_->setChecked(filter_->Pinned());
  const QString error = filter_->Error();
  edit_->setToolTip(error);
  // A text that is no filter shows so: every item stays.
  edit_->setStyleSheet(error.isEmpty() ? QString()
                                       : QStringLiteral("QLineEdit { color: palette(link-visited); "
                                                        "background: #fde2e2; }"));
  // Deleting the last character while typing keeps the line, as the text has the focus. A pinned
  // filter keeps it even when empty.
  if (filter_->Text().isEmpty() && !edit_->hasFocus() && !filter_->Pinned()) setVisible(false);
}

bool TPaneFilterBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier and must count as plain. With Ctrl, Shift or Alt
    // held, the keys stay with the text field.
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      switch (key->key()) {
        case Qt::Key_Escape:
          Close();
          if (OnLeave) OnLeave();
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
          if (OnLeave) OnLeave();
          return true;
        default:
          break;
      }
    }
  }
  return QFrame::eventFilter(watched, event);
}
