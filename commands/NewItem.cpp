// New items from the context menu and the wait for their rename.
#include "mainwindow/MainImpl.h"

void TMain::EditTimerTimer(TObject*) {
  EditTimer->SetEnabled(false);
}
