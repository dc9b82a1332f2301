// One pane's section of the settings file: its column's width, its view
// style, its view snapshot, its sort column and whether it shows hidden items.
#include "mainwindow/MainImpl.h"
#include "platform/vcl/IniFiles.h"
#include "settings/SettingsIO.h"
#include "settings/ViewStateText.h"

void TMain::LoadPaneSettings(TIniFile* Ini, const QString& Section, TVirtualExplorerListviewEx* L,
                             TPanel* P) {
  TLoadErrors errors;
  P->SetTag(errors.Integer(*Ini, Section, QStringLiteral("Width"), P->Width(), kMinPanelSize,
                           kMaxPixels));
  P->SetWidth(int(P->Tag()));
  // A style the program never writes gives the list style, the default.
  const int style = errors.Integer(*Ini, Section, QStringLiteral("ViewStyle"), vsxList);
  L->SetViewStyle(style >= vsxIcon && style <= vsxThumbs ? TViewStyleEx(style) : vsxList);
  // A key newer than the file format; an older file lacks it and the pane
  // shows its hidden items, as composed. Read before the folder is restored,
  // so that it is listed once.
  L->SetShowHiddenItems(Ini->ReadString(Section, QStringLiteral("ShowHidden"),
                                        QStringLiteral("Yes")) != QLatin1String("No"));
  RestoreViewStateText(L, Ini->ReadString(Section, QStringLiteral("ViewState"), QString()));
  SortByColumnCaption(
      L, Ini->ReadString(Section, QStringLiteral("SortColumn"), QStringLiteral("Name")));
  errors.Report();
}

void TMain::SavePaneSettings(TIniFile* Ini, const QString& Section, TVirtualExplorerListviewEx* L,
                             TPanel* P) {
  Ini->WriteString(Section, QStringLiteral("Width"),
                   QString::number(P->Visible() ? P->Width() : P->Tag()));
  Ini->WriteString(Section, QStringLiteral("ViewStyle"), QString::number(int(L->ViewStyle())));
  // A pane without a sort column writes no caption; loading it changes nothing.
  const TVTHeader* header = L->Header();
  const int column = header->SortColumn();
  Ini->WriteString(Section, QStringLiteral("SortColumn"),
                   column >= 0 && column < header->Columns()->Count()
                       ? header->Columns()->Items(column)->Text()
                       : QString());
  Ini->WriteString(Section, QStringLiteral("ViewState"), CaptureViewStateText(L));
  Ini->WriteString(Section, QStringLiteral("ShowHidden"),
                   L->ShowHiddenItems() ? QStringLiteral("Yes") : QStringLiteral("No"));
}
