// The active pane: the one the keyboard and the window's keys act on. It is
// the pane that last had the keyboard focus, or whose context menu or up
// button was used last. An accent line in the highlight colour runs above
// its items and its address box is drawn in full colour; the other panes'
// boxes are quieter. Screen readers hear it with the focus and in the list's
// description.
#include <QApplication>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"

std::vector<TVirtualExplorerListviewEx*> TMain::ShownPanes() const {
  std::vector<TVirtualExplorerListviewEx*> shown;
  for (const TPaneMembers& p : kPanes) {
    TPanel* hp = this->*p.HP;
    if (hp->Visible() && (this->*kRows[size_t(p.Row - 1)])->Visible()) shown.push_back(this->*p.LV);
  }
  return shown;
}

void TMain::SetActivePane(TVirtualExplorerListviewEx* L) {
  if (!L) return;
  // Marked afresh even when it is the same pane: cheap, and a pane made
  // before the palette settled gets the right colours. The pane left
  // becomes the target of copies and moves to "the other pane".
  if (activePane_ && activePane_ != L) targetPane_ = activePane_;
  activePane_ = L;
  for (const TPaneMembers& p : kPanes) {
    const bool active = this->*p.LV == L;
    if ((this->*p.LV)->ActiveMarker() != active || active) (this->*p.LV)->SetActiveMarker(active);
    (this->*p.CB)->SetDrawnActive(active);
  }
  PanesChanged();
}

void TMain::KeepActivePaneShown() {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  if (shown.empty()) return;
  if (std::find(shown.begin(), shown.end(), activePane_) == shown.end())
    SetActivePane(shown.front());
  else
    PanesChanged();
}

void TMain::PaneFocusChanged(QWidget* now) {
  if (!now || now->window() != this) return;
  for (const TPaneMembers& p : kPanes) {
    if ((this->*p.HP)->isAncestorOf(now)) {
      if (activePane_ != this->*p.LV) SetActivePane(this->*p.LV);
      return;
    }
  }
}
