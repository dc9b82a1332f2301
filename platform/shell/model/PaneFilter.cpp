/*
 * Turns the typed text and the choices into a name filter for the pane's model. A setter that
 * changes the text, syntax or case goes through Apply, which builds a new filter from the options,
 * hands it to the model and then emits changed. A folder change reaches the same path through
 * Clear.
 */
#include "platform/shell/model/PaneFilter.h"

#include "platform/shell/model/PaneController.h"

PaneFilter::PaneFilter(PaneController* controller, QObject* parent)
    : QObject(parent), controller_(controller), folder_(controller->Folder()) {
  connect(controller_, &PaneController::folderChanged, this, &PaneFilter::FolderChanged);
}

void PaneFilter::FolderChanged(const TNamespace& folder) {
  // folderChanged also comes for a refresh and an activation: the same
  // folder keeps its filter.
  const bool moved = folder != folder_;
  // Recorded even while pinned, so unpinning later clears nothing until the next real move.
  folder_ = folder;
  if (moved && !pinned_ && !options_.text.isEmpty()) Clear();
}

void PaneFilter::SetText(const QString& text) {
  if (options_.text == text) return;
  options_.text = text;
  Apply();
}

void PaneFilter::SetRegularExpression(bool on) {
  const auto syntax = on ? NameFilter::Syntax::RegularExpression : NameFilter::Syntax::Text;
  if (options_.syntax == syntax) return;
  options_.syntax = syntax;
  Apply();
}

void PaneFilter::SetCaseSensitive(bool on) {
  if (options_.caseSensitive == on) return;
  options_.caseSensitive = on;
  Apply();
}

void PaneFilter::SetPinned(bool on) {
  if (pinned_ == on) return;
  // Pinning doesn't alter what matches, so the model's filter is left alone.
  pinned_ = on;
  emit changed();
}

void PaneFilter::Clear() {
  SetText({});
}

void PaneFilter::Apply() {
  filter_ = std::make_shared<const NameFilter>(options_);
  controller_->Model()->SetNameFilter(filter_);
  emit changed();
}

bool PaneFilter::IsActive() const {
  // The filter is null until the first Apply; an invalid expression counts as inactive, and Error
  // gives the reason.
  return filter_ && !filter_->IsEmpty() && filter_->IsValid();
}

QString PaneFilter::Error() const {
  return filter_ ? filter_->ErrorString() : QString();
}

int PaneFilter::Shown() const {
  return controller_->Model()->rowCount();
}

int PaneFilter::Total() const {
  // With 12 rows left and 2,979 filtered out, this gives 2,991.
  return Shown() + controller_->Model()->FilteredOut();
}

QString PaneFilter::CountText() const {
  return IsActive() ? CountText(Shown(), Total()) : QString();
}

QString PaneFilter::CountText(int shown, int total) {
  return tr("%L1 of %L2 shown").arg(shown).arg(total);
}
