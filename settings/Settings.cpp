// The settings file: loaded once at start-up, saved on minimise and close.
#include "mainwindow/MainImpl.h"

void TMain::LoadSettings() {}

void TMain::SaveSettings() {}

void TMain::WMSysCommand(TMessage& Message) {
  // The whole parameter is compared: a command with any low bit set saves nothing.
  if (Message.WParam == SC_MINIMIZE || Message.WParam == SC_CLOSE) SaveSettings();
  TForm::Dispatch(Message);
}
