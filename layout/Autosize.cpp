// Equal sizing of the panes and the coupling of column boundaries between
// the two rows.
#include "mainwindow/MainImpl.h"

void TMain::AutosizePanes() {
  const int CW = ClientWidth(), CH = ClientHeight();
  const int s = HS11->Width(), t = VS01->Height();
  switch (Layout) {
    case 1: {
      const int w = (CW - s) / 2;
      HP11->SetWidth(w);
      HP12->SetWidth(w);
      break;
    }
    case 2: {
      const int w = (CW - 2 * s) / 3;
      HP11->SetWidth(w);
      HP12->SetWidth(w);
      break;
    }
    case 3: {
      const int w = (CW - s) / 2, h = (CH - t) / 2;
      HP11->SetWidth(w);
      HP12->SetWidth(w);
      VP01->SetHeight(h);
      break;
    }
    case 4: {
      const int w = (CW - 2 * s) / 3, h = (CH - t) / 2;
      HP11->SetWidth(w);
      HP12->SetWidth(w);
      HP21->SetWidth(w);
      HP22->SetWidth(w);
      VP01->SetHeight(h);
      break;
    }
    default:  // 1x1 and unknown layouts: nothing to share
      break;
  }
}

void TMain::MIAutosizeClick(TObject*) {
  AutosizePanes();
}

void TMain::HPanelResize(TObject* Sender) {
  // The panel in the other row follows; setting the width it already has
  // raises nothing more, so the exchange ends there.
  if (Sender == HP11)
    HP21->SetWidth(HP11->Width());
  else if (Sender == HP12)
    HP22->SetWidth(HP12->Width());
  else if (Sender == HP21)
    HP11->SetWidth(HP21->Width());
  else if (Sender == HP22)
    HP12->SetWidth(HP22->Width());
}
