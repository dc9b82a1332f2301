// The settings file: loaded once at start-up, saved on minimise and close.
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/os/WindowPlacement.h"
#include "platform/shell/locations/LocationWatch.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/IniFiles.h"
#include "settings/PaneSections.h"
#include "settings/SettingsIO.h"

namespace {

const QString kMain = QStringLiteral("Main");
constexpr int kMaxRemoteRefresh = 24 * 3600;

}  // namespace

int ReadInteger(const TIniFile& ini, const QString& section, const QString& key, int def) {
  return StrToInt(ini.ReadString(section, key, QString::number(def)));
}

int ReadPixels(const TIniFile& ini, const QString& section, const QString& key, int def) {
  // Beyond the window system's coordinates a value can only be damage; kept
  // within them, no sum of sizes overflows and no window asks for gigabytes.
  return std::clamp(ReadInteger(ini, section, key, def), -kMaxPixels, kMaxPixels);
}

int TLoadErrors::Integer(const TIniFile& ini, const QString& section, const QString& key, int def) {
  try {
    return ReadInteger(ini, section, key, def);
  } catch (const EConvertError& e) {
    if (!failed_) first_ = e.Message();
    failed_ = true;
    return def;
  }
}

int TLoadErrors::Integer(const TIniFile& ini, const QString& section, const QString& key, int def,
                         int lo, int hi) {
  return std::clamp(Integer(ini, section, key, def), lo, hi);
}

void TLoadErrors::Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const EConvertError& e) {
    if (!failed_) first_ = e.Message();
    failed_ = true;
  }
}

void TLoadErrors::Report() const {
  if (failed_) throw EConvertError(first_);
}

void TMain::ApplyPlacement(const TIniFile& ini, TLoadErrors& errors) {
  TWindowPlacement placement;
  placement.length = 44;
  placement.flags = 0;
  placement.showCmd =
      ini.ReadString(kMain, QStringLiteral("IsMax"), QStringLiteral("No")) == QLatin1String("Yes")
          ? SW_SHOWMAXIMIZED
          : SW_SHOWNORMAL;
  const QRect bounds = NormalBounds();
  const int left =
      errors.Integer(ini, kMain, QStringLiteral("Left"), bounds.left(), -kMaxPixels, kMaxPixels);
  const int top =
      errors.Integer(ini, kMain, QStringLiteral("Top"), bounds.top(), -kMaxPixels, kMaxPixels);
  const int right = errors.Integer(ini, kMain, QStringLiteral("Right"), left + bounds.width(),
                                   -kMaxPixels, kMaxPixels);
  const int bottom = errors.Integer(ini, kMain, QStringLiteral("Bottom"), top + bounds.height(),
                                    -kMaxPixels, kMaxPixels);
  // A reversed or empty rectangle gets the least size, a huge one the most
  // the window system can give.
  placement.rcNormalPosition =
      QRect(left, top, std::clamp(right - left, kMinWindowWidth, kMaxPixels),
            std::clamp(bottom - top, kMinWindowHeight, kMaxPixels));
  SetWindowPlacement(this, &placement);
}

void TMain::ApplySavedPlacement() {
  TIniFile ini(SettingsFileName());
  TLoadErrors ignored;  // LoadSettings reads the file again and reports them
  loadingSettings_ = true;
  const auto loaded = qScopeGuard([this] { loadingSettings_ = false; });
  ApplyPlacement(ini, ignored);
}

void TMain::LoadSettings() {
  TIniFile ini(SettingsFileName());
  TLoadErrors errors;
  loadingSettings_ = true;
  const auto loaded = qScopeGuard([this] { loadingSettings_ = false; });
  ApplyPlacement(ini, errors);

  // A number that names no layout: the window keeps its arrangement and Layout.
  ApplyLayout(errors.Integer(ini, kMain, QStringLiteral("Layout"), 4));

  VP01->SetTag(errors.Integer(ini, kMain, QStringLiteral("R1Height"), VP01->Height(), kMinPanelSize,
                              kMaxPixels));
  VP01->SetHeight(int(VP01->Tag()));
  VP02->SetTag(errors.Integer(ini, kMain, QStringLiteral("R2Height"), VP02->Height(), kMinPanelSize,
                              kMaxPixels));
  VP02->SetHeight(int(VP02->Tag()));

  // A font too large to draw would exhaust memory; the menu's sizes are 9 to 11.
  const int textSize = errors.Integer(ini, kMain, QStringLiteral("TextSize"), 9, 1, kMaxTextSize);
  for (TVirtualExplorerListviewEx* L : ListViews) {
    L->Font()->SetSize(textSize);
    ComboOfListView[L]->Font()->SetSize(textSize);
  }

  // Remote folders without a change monitor (SFTP) are listed again every
  // so many seconds; 0, the default, never: each listing costs the server.
  // Read before the panes browse, whose watches take it as they start.
  LocationWatch::SetPollInterval(
      errors.Integer(ini, kMain, QStringLiteral("RemoteRefresh"), 0, 0, kMaxRemoteRefresh) * 1000);
  for (const TPaneSection& s : PaneSections)
    errors.Step([&] {
      LoadPaneSettings(&ini, QString::fromLatin1(s.Name), this->*s.List, this->*s.Panel);
    });

  // Keys newer than the file format: an older file lacks them and keeps the
  // defaults (the status lines shown).
  SetStatusLinesShown(ini.ReadString(kMain, QStringLiteral("StatusLine"), QStringLiteral("Yes")) !=
                      QLatin1String("No"));
  // The keys, tabs and workspaces: without their keys, as before.
  errors.Step([&] { LoadPanesTogether(ini); });

  // The preset above sized the window from the panel sizes it had then;
  // with the saved ones in, the window gets the size they make up. The
  // first columns took the widths of the row below (written last): so do
  // their remembered sizes.
  for (TPanel* P : {HP11, HP12, HP21, HP22})
    if (P->Visible() && P->Align() == alLeft) P->SetTag(P->Width());
  loadingSettings_ = false;
  ResizeToPanes();
  errors.Report();
}

void TMain::SaveSettings() {
  const QString fileName = SettingsFileName();
  // The per-user configuration folder may not exist yet.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  TIniFile ini(fileName);

  TWindowPlacement placement;
  placement.length = 44;
  GetWindowPlacement(this, &placement);
  const QRect r = placement.rcNormalPosition;
  ini.WriteString(kMain, QStringLiteral("Left"), QString::number(r.left()));
  ini.WriteString(kMain, QStringLiteral("Top"), QString::number(r.top()));
  ini.WriteString(kMain, QStringLiteral("Right"), QString::number(r.left() + r.width()));
  ini.WriteString(kMain, QStringLiteral("Bottom"), QString::number(r.top() + r.height()));
  ini.WriteString(
      kMain, QStringLiteral("IsMax"),
      placement.showCmd == SW_SHOWMAXIMIZED ? QStringLiteral("Yes") : QStringLiteral("No"));
  ini.WriteString(kMain, QStringLiteral("R1Height"),
                  QString::number(VP01->Visible() ? VP01->Height() : VP01->Tag()));
  ini.WriteString(kMain, QStringLiteral("R2Height"),
                  QString::number(VP02->Visible() ? VP02->Height() : VP02->Tag()));
  ini.WriteString(kMain, QStringLiteral("Layout"), QString::number(Layout));
  ini.WriteString(kMain, QStringLiteral("TextSize"), QString::number(LV11->Font()->Size()));
  ini.WriteString(kMain, QStringLiteral("StatusLine"),
                  StatusLinesShown() ? QStringLiteral("Yes") : QStringLiteral("No"));

  ini.WriteString(kMain, QStringLiteral("RemoteRefresh"),
                  QString::number(LocationWatch::PollInterval() / 1000));
  for (const TPaneSection& s : PaneSections)
    SavePaneSettings(&ini, QString::fromLatin1(s.Name), this->*s.List, this->*s.Panel);
  SavePanesTogether(ini);
  // One step: a failure anywhere above leaves the previous file whole.
  ini.UpdateFile();
}

void TMain::WMSysCommand(TMessage& Message) {
  // The whole parameter is compared: a command with any low bit set saves nothing.
  if (Message.WParam == SC_CLOSE) {
    try {
      SaveSettings();
    } catch (const EIniFileException& e) {
      // A file that can never be written must not keep the window open
      // for good: the user may close without saving.
      if (!Application->AskErrorQuestion(
              e.Message(),
              tr("The settings could not be saved. Close Hexapane without saving them?"),
              tr("Close Without Saving"), tr("Keep Open")))
        throw EAbort();
    }
  } else if (Message.WParam == SC_MINIMIZE) {
    SaveSettings();
  }
  TForm::Dispatch(Message);
}
