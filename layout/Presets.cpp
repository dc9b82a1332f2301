// The five layout presets. Each takes the sizes of the panels on screen into
// their Tag, shows and hides panels, sizes the window's client area so that
// every pane keeps or gets back its remembered size, puts the panels in their
// stacking order and activates the shown panes' list views.
#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"

void TMain::StorePaneSizes() {
  for (const TPaneMembers& p : kPanes)
    if ((this->*p.HP)->Visible()) (this->*p.HP)->SetTag((this->*p.HP)->Width());
  for (TPanel* TMain::*row : kRows)
    if ((this->*row)->Visible()) (this->*row)->SetTag((this->*row)->Height());
}

namespace {

// The grid each preset shows: rows and columns, by the layout's index.
constexpr struct { int rows, columns; } kGrid[5] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}};

bool PaneShown(const TPaneMembers& p, int preset) {
  return p.Row <= kGrid[preset].rows && p.Column <= kGrid[preset].columns;
}

}  // namespace

// Shows the preset's column panels, rows and splitters and hides the others:
// first the column panels, then the rows, then the splitters.
static void ShowPanels(TMain* m, int preset) {
  const bool twoRows = kGrid[preset].rows == 2;
  for (const TPaneMembers& p : kPanes) (m->*p.HP)->SetVisible(PaneShown(p, preset));
  m->VP01->SetVisible(true);
  m->VP02->SetVisible(twoRows);
  for (const TPaneMembers& p : kPanes)
    if (p.HS) (m->*p.HS)->SetVisible(PaneShown(p, preset) && p.Column < kGrid[preset].columns);
  m->VS01->SetVisible(twoRows);
}

QSize TMain::PresetClientSize(int preset, bool remembered) const {
  const int w1 = int(HP11->Tag()), w2 = int(HP12->Tag()), w3 = int(HP13->Tag());
  const int twoRows = int(VP01->Tag() + VS01->Height() + VP02->Tag());
  // A preset keeps the height the single row has; the loader gives it the
  // remembered one (the row fills the window, its height is the window's).
  const int oneRow = remembered ? int(VP01->Tag()) : VP01->Height();
  switch (preset) {
    case 0:
      return {remembered ? w1 : HP11->Width(), oneRow};
    case 1:
      return {w1 + HS11->Width() + w2, oneRow};
    case 2:
      return {w1 + HS11->Width() + w2 + HS12->Width() + w3, oneRow};
    case 3:
      return {w1 + HS11->Width() + w2, twoRows};
    case 4:
      return {w1 + HS11->Width() + w2 + HS12->Width() + w3, twoRows};
    default:
      return {ClientWidth(), ClientHeight()};
  }
}

void TMain::SizeClientForPreset(int preset, bool remembered) {
  // A maximised window keeps the screen; its panes share it (see
  // ShareMaximisedWindow).
  if (FillsScreen()) return;
  const QSize size = PresetClientSize(preset, remembered);
  SetClientWidth(size.width());
  SetClientHeight(size.height());
  // While the settings load, the sizes are not the final ones yet; the
  // loader looks at the title bar once they are.
  if (!loadingSettings_) KeepTitleBarOnWorkArea();
}

void TMain::ShareMaximisedWindow() {
  if (FillsScreen()) AutosizePanes();
}

void TMain::ResizeToPanes() {
  if (Layout >= 0 && Layout <= 4)
    SizeClientForPreset(Layout, true);
  else
    KeepTitleBarOnWorkArea();
}

static void ActivatePanes(TMain* m, int preset) {
  for (const TPaneMembers& p : kPanes) (m->*p.LV)->SetActive(PaneShown(p, preset));
  m->KeepActivePaneShown();
}

void TMain::N1x1Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 0);
  SizeClientForPreset(0);
  VP01->SetAlign(alClient);
  HP11->SetAlign(alClient);
  ActivatePanes(this, 0);
  Layout = 0;
  ShareMaximisedWindow();
}

void TMain::N1x2Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 1);
  SizeClientForPreset(1);
  VP01->SetAlign(alClient);
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  ActivatePanes(this, 1);
  Layout = 1;
  ShareMaximisedWindow();
}

void TMain::N1x3Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 2);
  SizeClientForPreset(2);
  VP01->SetAlign(alClient);
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alLeft);
  // HP12 may come from alClient with a Left beyond HS12's (a column left
  // zero wide): place it after HS11 before the splitters are placed.
  HP12->SetLeft(int(HP11->Tag()));
  HP13->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HP12->SetWidth(int(HP12->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  HS12->SetLeft(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  ActivatePanes(this, 2);
  Layout = 2;
  ShareMaximisedWindow();
}

void TMain::N2x2Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 3);
  SizeClientForPreset(3);
  VP01->SetAlign(alTop);
  VP02->SetAlign(alClient);
  VP01->SetHeight(int(VP01->Tag()));
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alClient);
  HP21->SetAlign(alLeft);
  HP21->SetLeft(0);
  HP22->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HP21->SetWidth(int(HP11->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  HS21->SetLeft(HS11->Left());
  VS01->SetTop(int(VP01->Tag()));
  ActivatePanes(this, 3);
  Layout = 3;
  ShareMaximisedWindow();
}

void TMain::N2x3Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 4);
  SizeClientForPreset(4);
  VP01->SetAlign(alTop);
  VP02->SetAlign(alClient);
  VP01->SetHeight(int(VP01->Tag()));
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alLeft);
  HP12->SetLeft(int(HP11->Tag()));
  HP13->SetAlign(alClient);
  HP21->SetAlign(alLeft);
  HP21->SetLeft(0);
  HP22->SetAlign(alLeft);
  HP22->SetLeft(int(HP21->Tag()));
  HP23->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HP12->SetWidth(int(HP12->Tag()));
  HP21->SetWidth(int(HP11->Tag()));
  HP22->SetWidth(int(HP12->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  HS12->SetLeft(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  HS21->SetLeft(int(HP11->Tag()));
  HS22->SetLeft(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  VP01->SetAlign(alTop);
  VP02->SetAlign(alClient);
  VS01->SetTop(int(VP01->Tag()));
  ActivatePanes(this, 4);
  Layout = 4;
  ShareMaximisedWindow();
}

bool TMain::ApplyLayout(int layout) {
  switch (layout) {
    case 0:
      N1x1Click(nullptr);
      return true;
    case 1:
      N1x2Click(nullptr);
      return true;
    case 2:
      N1x3Click(nullptr);
      return true;
    case 3:
      N2x2Click(nullptr);
      return true;
    case 4:
      N2x3Click(nullptr);
      return true;
    default:
      return false;
  }
}
