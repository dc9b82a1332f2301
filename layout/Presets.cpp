// The five layout presets. Each takes the sizes of the panels on screen into
// their Tag, shows and hides panels, sizes the window's client area so that
// every pane keeps or gets back its remembered size, puts the panels in their
// stacking order and activates the shown panes' list views.
#include "mainwindow/MainImpl.h"

void TMain::StorePaneSizes() {
  for (TPanel* hp : {HP11, HP12, HP13, HP21, HP22, HP23})
    if (hp->Visible()) hp->SetTag(hp->Width());
  for (TPanel* vp : {VP01, VP02})
    if (vp->Visible()) vp->SetTag(vp->Height());
}

namespace {

// Which of HP11 HP12 HP13 HP21 HP22 HP23 VP01 VP02 HS11 HS12 HS21 HS22 VS01 a
// preset shows, in that order (also the order in which they are set).
constexpr bool kShown[5][13] = {
    {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 1x1
    {1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0},  // 1x2
    {1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0},  // 1x3
    {1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1},  // 2x2
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 2x3
};

// Columns of the panes each preset shows, for activation.
constexpr bool kActive[5][6] = {
    {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0},
    {1, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 1, 1},
};

}  // namespace

static void ShowPanels(TMain* m, int preset) {
  TControl* const controls[13] = {m->HP11, m->HP12, m->HP13, m->HP21, m->HP22,
                                  m->HP23, m->VP01, m->VP02, m->HS11, m->HS12,
                                  m->HS21, m->HS22, m->VS01};
  for (int i = 0; i < 13; ++i) controls[i]->SetVisible(kShown[preset][i]);
}

static void ActivatePanes(TMain* m, int preset) {
  TVirtualExplorerListviewEx* const lvs[6] = {m->LV11, m->LV12, m->LV13,
                                              m->LV21, m->LV22, m->LV23};
  for (int i = 0; i < 6; ++i) lvs[i]->SetActive(kActive[preset][i]);
}

void TMain::N1x1Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 0);
  SetClientWidth(HP11->Width());
  SetClientHeight(VP01->Height());
  VP01->SetAlign(alClient);
  HP11->SetAlign(alClient);
  ActivatePanes(this, 0);
  Layout = 0;
}

void TMain::N1x2Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 1);
  SetClientWidth(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  SetClientHeight(VP01->Height());
  VP01->SetAlign(alClient);
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  ActivatePanes(this, 1);
  Layout = 1;
}

void TMain::N1x3Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 2);
  SetClientWidth(int(HP11->Tag() + HS11->Width() + HP12->Tag() + HS12->Width() + HP13->Tag()));
  SetClientHeight(VP01->Height());
  VP01->SetAlign(alClient);
  HP11->SetAlign(alLeft);
  HP11->SetLeft(0);
  HP12->SetAlign(alLeft);
  HP13->SetAlign(alClient);
  HP11->SetWidth(int(HP11->Tag()));
  HP12->SetWidth(int(HP12->Tag()));
  HS11->SetLeft(int(HP11->Tag()));
  HS12->SetLeft(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  ActivatePanes(this, 2);
  Layout = 2;
}

void TMain::N2x2Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 3);
  SetClientWidth(int(HP11->Tag() + HS11->Width() + HP12->Tag()));
  SetClientHeight(int(VP01->Tag() + VS01->Height() + VP02->Tag()));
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
}

void TMain::N2x3Click(TObject*) {
  StorePaneSizes();
  ShowPanels(this, 4);
  SetClientWidth(int(HP11->Tag() + HS11->Width() + HP12->Tag() + HS12->Width() + HP13->Tag()));
  SetClientHeight(int(VP01->Tag() + VS01->Height() + VP02->Tag()));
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
}
