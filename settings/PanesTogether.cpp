// The settings of the panes working together: the user's keys, each pane's
// tabs, and the workspaces. All are keys and sections the older files lack;
// a file without them gives the keys of the defaults, one tab a pane and no
// workspace.
//
//   [Keys]        Preset=Desktop|Commander, then <command>=<keys>, only for
//                 the commands whose keys differ from the preset's ("" none)
//   [LVrc]        Tabs=<count>, Tab=<current>, and for every other tab i:
//                 Tab<i>ViewState, Tab<i>ViewStyle, Tab<i>SortColumn,
//                 Tab<i>SortDirection, Tab<i>ShowHidden (the current tab is
//                 the pane's own keys)
//   [Workspaces]  Count=<n>, Current=<name>
//   [Workspace<k>] Name=, Layout=, and per pane LVrc.Tabs, LVrc.Tab and
//                 LVrc.Tab<i>... for every tab
#include "mainwindow/PaneTabs.h"
#include "mainwindow/Panes.h"
#include "platform/vcl/IniFiles.h"
#include "settings/PaneSections.h"
#include "settings/SettingsIO.h"
#include "settings/ViewStateText.h"

namespace {

const QString kKeys = QStringLiteral("Keys");
const QString kWorkspaces = QStringLiteral("Workspaces");
// A tab count past this is damage, not a user's tabs.
constexpr int kMostTabs = 64;
constexpr int kMostWorkspaces = 64;

void WriteTab(TIniFile& ini, const QString& section, const QString& prefix,
              const TMain::TTabState& tab) {
  ini.WriteString(section, prefix + QStringLiteral("ViewState"), ViewStateToText(tab.view));
  ini.WriteString(section, prefix + QStringLiteral("ViewStyle"), QString::number(int(tab.style)));
  ini.WriteString(section, prefix + QStringLiteral("SortColumn"), tab.sortCaption);
  ini.WriteString(
      section, prefix + QStringLiteral("SortDirection"),
      tab.direction == sdAscending ? QStringLiteral("Ascending") : QStringLiteral("Descending"));
  ini.WriteString(section, prefix + QStringLiteral("ShowHidden"),
                  tab.showHidden ? QStringLiteral("Yes") : QStringLiteral("No"));
}

// False when the tab's folder cannot be read back (it is left out).
bool ReadTab(const TIniFile& ini, const QString& section, const QString& prefix,
             TMain::TTabState* tab, TLoadErrors& errors) {
  if (!ViewStateFromText(ini.ReadString(section, prefix + QStringLiteral("ViewState"), {}),
                         &tab->view))
    return false;
  const int style = errors.Integer(ini, section, prefix + QStringLiteral("ViewStyle"), vsxList,
                                   vsxIcon, vsxThumbs);
  tab->style = TViewStyleEx(style);
  tab->sortCaption =
      ini.ReadString(section, prefix + QStringLiteral("SortColumn"), QStringLiteral("Name"));
  tab->direction = ini.ReadString(section, prefix + QStringLiteral("SortDirection"), {}) ==
                           QLatin1String("Descending")
                       ? sdDescending
                       : sdAscending;
  tab->showHidden = ini.ReadString(section, prefix + QStringLiteral("ShowHidden"),
                                   QStringLiteral("Yes")) != QLatin1String("No");
  return true;
}

void WriteTabs(TIniFile& ini, const QString& section, const QString& prefix,
               const std::vector<TMain::TTabState>& tabs, int current, bool skipCurrent) {
  ini.WriteString(section, prefix + QStringLiteral("Tabs"), QString::number(tabs.size()));
  ini.WriteString(section, prefix + QStringLiteral("Tab"), QString::number(current));
  for (int i = 0; i < int(tabs.size()); ++i)
    if (!skipCurrent || i != current)
      WriteTab(ini, section, prefix + QStringLiteral("Tab%1").arg(i), tabs[size_t(i)]);
}

}  // namespace

void TMain::SavePanesTogether(TIniFile& ini) {
  ini.WriteString(kKeys, QStringLiteral("Preset"), keyMap_.Preset());
  // Every command is written: one changed back to its preset's keys must
  // not come back with the keys stored before.
  const QMap<QString, QString> extra = keyMap_.ExtraKeys();
  for (const KeyCommand& c : keyMap_.Commands()) {
    const bool stored =
        ini.ReadString(kKeys, c.id, QStringLiteral("\x01")) != QStringLiteral("\x01");
    if (extra.contains(c.id) || stored)
      ini.WriteString(
          kKeys, c.id,
          extra.contains(c.id) ? extra.value(c.id) : KeyMap::KeysText(keyMap_.PresetKeys(c.id)));
  }

  for (const TPaneSection& s : PaneSections) {
    TVirtualExplorerListviewEx* L = this->*s.List;
    const QString section = QString::fromLatin1(s.Name);
    const auto it = tabs_.find(L);
    if (it == tabs_.end()) {
      if (ini.SectionExists(section) &&
          !ini.ReadString(section, QStringLiteral("Tabs"), {}).isEmpty())
        ini.WriteString(section, QStringLiteral("Tabs"), QStringLiteral("1"));
      continue;
    }
    TPaneTabs& t = *it->second;
    t.tabs[size_t(t.current)] = CaptureTab(L);
    WriteTabs(ini, section, {}, t.tabs, t.current, true);
  }

  ini.WriteString(kWorkspaces, QStringLiteral("Count"), QString::number(workspaces_.size()));
  ini.WriteString(kWorkspaces, QStringLiteral("Current"), currentWorkspace_);
  // The workspace shown keeps what was done in it.
  for (auto& w : workspaces_)
    if (w->name == currentWorkspace_) CaptureWorkspace(*w);
  for (size_t k = 0; k < workspaces_.size(); ++k) {
    const TWorkspace& w = *workspaces_[k];
    const QString section = QStringLiteral("Workspace%1").arg(k + 1);
    ini.WriteString(section, QStringLiteral("Name"), w.name);
    ini.WriteString(section, QStringLiteral("Layout"), QString::number(w.layout));
    for (size_t i = 0; i < PaneSections.size(); ++i)
      WriteTabs(ini, section, QString::fromLatin1(PaneSections[i].Name) + u'.', w.panes[i].tabs,
                w.panes[i].current, false);
  }
}

void TMain::LoadPanesTogether(TIniFile& ini) {
  TLoadErrors errors;
  QMap<QString, QString> extra;
  for (const KeyCommand& c : keyMap_.Commands()) {
    const QString v = ini.ReadString(kKeys, c.id, QStringLiteral("\x01"));
    if (v != QStringLiteral("\x01")) extra.insert(c.id, v);
  }
  keyMap_.Restore(ini.ReadString(kKeys, QStringLiteral("Preset"), KeyMap::DesktopPreset()), extra);
  ApplyKeyMap();

  for (const TPaneSection& s : PaneSections) {
    TVirtualExplorerListviewEx* L = this->*s.List;
    const QString section = QString::fromLatin1(s.Name);
    const int count = errors.Integer(ini, section, QStringLiteral("Tabs"), 1, 1, kMostTabs);
    if (count < 2) continue;
    const int current = errors.Integer(ini, section, QStringLiteral("Tab"), 0, 0, count - 1);
    auto t = std::make_unique<TPaneTabs>();
    int shown = 0;
    for (int i = 0; i < count; ++i) {
      if (i == current) {
        shown = int(t->tabs.size());
        t->tabs.push_back(CaptureTab(L));  // the pane's own keys, loaded already
        continue;
      }
      TTabState tab;
      if (ReadTab(ini, section, QStringLiteral("Tab%1").arg(i), &tab, errors))
        t->tabs.push_back(tab);
    }
    t->current = shown;
    tabs_[L] = std::move(t);
    UpdateTabBar(L);
  }

  workspaces_.clear();
  const int n = errors.Integer(ini, kWorkspaces, QStringLiteral("Count"), 0, 0, kMostWorkspaces);
  for (int k = 1; k <= n; ++k) {
    const QString section = QStringLiteral("Workspace%1").arg(k);
    auto w = std::make_unique<TWorkspace>();
    w->name = ini.ReadString(section, QStringLiteral("Name"), {});
    if (w->name.isEmpty()) continue;
    w->layout = errors.Integer(ini, section, QStringLiteral("Layout"), 4, 0, 4);
    for (size_t i = 0; i < PaneSections.size(); ++i) {
      const QString prefix = QString::fromLatin1(PaneSections[i].Name) + u'.';
      const int count =
          errors.Integer(ini, section, prefix + QStringLiteral("Tabs"), 0, 0, kMostTabs);
      const int current = errors.Integer(ini, section, prefix + QStringLiteral("Tab"), 0, 0,
                                         std::max(0, count - 1));
      for (int j = 0; j < count; ++j) {
        TTabState tab;
        if (ReadTab(ini, section, prefix + QStringLiteral("Tab%1").arg(j), &tab, errors)) {
          if (j == current) w->panes[i].current = int(w->panes[i].tabs.size());
          w->panes[i].tabs.push_back(tab);
        }
      }
    }
    workspaces_.push_back(std::move(w));
  }
  currentWorkspace_ = ini.ReadString(kWorkspaces, QStringLiteral("Current"), {});
  if (!WorkspaceNames().contains(currentWorkspace_)) currentWorkspace_.clear();
  RebuildWorkspaceMenu();
  errors.Report();
}
