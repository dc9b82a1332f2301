// A pane's tabs: the states its one list view shows in turn. One list view
// a pane keeps the composition, the registry and every command as they
// are; a tab not shown costs no listing and no watch. The tab bar is made
// with a pane's second tab, between the address bar and the list, and is
// hidden again with one tab left.
#include <QTabBar>
#include <QVBoxLayout>

#include "mainwindow/PaneTabs.h"
#include "mainwindow/Panes.h"
#include "platform/shell/view/PaneTabBar.h"
#include "platform/vcl/Application.h"

namespace {

QString FolderTitle(const TNamespace& folder) {
  const QString name = folder.GetNameInFolder();
  return name.isEmpty() ? folder.GetNameForParsing() : name;
}

}  // namespace

TMain::TPaneTabs& TMain::TabsOf(TVirtualExplorerListviewEx* L) {
  auto& slot = tabs_[L];
  if (!slot) {
    slot = std::make_unique<TPaneTabs>();
    slot->tabs.push_back(CaptureTab(L));
  }
  return *slot;
}

int TMain::TabCount(const TVirtualExplorerListviewEx* L) const {
  const auto it = tabs_.find(L);
  return it == tabs_.end() ? 1 : int(it->second->tabs.size());
}

int TMain::CurrentTab(const TVirtualExplorerListviewEx* L) const {
  const auto it = tabs_.find(L);
  return it == tabs_.end() ? 0 : it->second->current;
}

QTabBar* TMain::TabBarOf(const TVirtualExplorerListviewEx* L) const {
  const auto it = tabs_.find(L);
  return it == tabs_.end() ? nullptr : it->second->bar;
}

QString TMain::TabTitle(const TVirtualExplorerListviewEx* L, int index) const {
  const auto it = tabs_.find(L);
  if (it == tabs_.end() || index == it->second->current)
    return FolderTitle(L->RootFolderNamespace());
  return FolderTitle(it->second->tabs[size_t(index)].view.Folder);
}

TMain::TTabState TMain::CaptureTab(TVirtualExplorerListviewEx* L) const {
  TTabState tab;
  tab.view = L->CaptureViewState();
  tab.style = L->ViewStyle();
  const TVTHeader* header = L->Header();
  const int column = header->SortColumn();
  tab.sortCaption = column >= 0 && column < header->Columns()->Count()
                        ? header->Columns()->Items(column)->Text()
                        : QString();
  tab.direction = header->SortDirection();
  tab.history = L->Controller()->TakeHistory();
  tab.showHidden = L->ShowHiddenItems();
  return tab;
}

void TMain::ApplyTab(TVirtualExplorerListviewEx* L, const TTabState& tab) {
  switchingTab_ = true;
  L->SetViewStyle(tab.style);
  L->SetShowHiddenItems(tab.showHidden);
  // The folder first: its columns are the ones the sort caption names.
  L->ApplyViewState(tab.view);
  L->Controller()->SetHistory(tab.history);
  if (!tab.sortCaption.isEmpty()) SortByColumnCaption(L, tab.sortCaption);
  if (L->Header()->SortDirection() != tab.direction) {
    L->Header()->SetSortDirection(tab.direction);
    ResortListView(L);
  }
  switchingTab_ = false;
}

void TMain::UpdateTabBar(TVirtualExplorerListviewEx* L) {
  TPaneTabs& t = TabsOf(L);
  const bool wanted = t.tabs.size() > 1;
  if (!t.panel && !wanted) return;
  if (!t.panel) {
    // Beside the pane's own parts, under the address bar.
    auto* hp = static_cast<TPanel*>(L->parentWidget());
    const QString rc = L->objectName().mid(2);
    t.panel = new TPanel(hp, QStringLiteral("TB") + rc);
    auto* layout = new QVBoxLayout(t.panel);
    layout->setContentsMargins(0, 0, 0, 0);
    t.bar = new TPaneTabBar(t.panel);
    t.bar->setFont(L->font());
    layout->addWidget(t.bar);
    t.panel->SetBounds(0, 24, hp->Width(), t.bar->sizeHint().height());
    t.panel->SetAlign(alTop);
    // Made after its pane was shown: shown by hand, as the composition's own are.
    if (hp->isVisible()) t.panel->show();
    connect(t.bar, &QTabBar::currentChanged, this, [this, L](int index) {
      if (!switchingTab_ && index >= 0) RunHandler([&] { SelectTab(L, index); });
    });
    connect(t.bar, &QTabBar::tabCloseRequested, this,
            [this, L](int index) { RunHandler([&] { CloseTab(L, index); }); });
    t.bar->OnDrop = [this, L](int index, QDropEvent* event) {
      RunHandler([&] { DropOnTab(L, index, event); });
    };
  }
  const bool was = switchingTab_;
  switchingTab_ = true;
  while (t.bar->count() > int(t.tabs.size())) t.bar->removeTab(t.bar->count() - 1);
  while (t.bar->count() < int(t.tabs.size())) t.bar->addTab(QString());
  for (int i = 0; i < int(t.tabs.size()); ++i) {
    t.bar->setTabText(i, TabTitle(L, i));
    t.bar->setTabToolTip(i, i == t.current ? L->RootFolderNamespace().GetNameForParsing()
                                           : t.tabs[size_t(i)].view.Folder.GetNameForParsing());
  }
  t.bar->setCurrentIndex(t.current);
  switchingTab_ = was;
  t.panel->SetHeight(t.bar->sizeHint().height());
  t.panel->SetVisible(wanted);
}

void TMain::NewTab(TVirtualExplorerListviewEx* L, const TNamespace& folder) {
  if (!L) return;
  TPaneTabs& t = TabsOf(L);
  t.tabs[size_t(t.current)] = CaptureTab(L);
  // The new tab starts as a copy of the current one (its style and sort),
  // in the folder asked for, without its history.
  TTabState fresh = t.tabs[size_t(t.current)];
  fresh.history = {};
  if (folder.IsValid() && folder != fresh.view.Folder) {
    fresh.view = TListviewViewState();
    fresh.view.Folder = folder;
  }
  t.tabs.insert(t.tabs.begin() + t.current + 1, fresh);
  t.current += 1;
  ApplyTab(L, fresh);
  L->Controller()->SetHistory({});
  UpdateTabBar(L);
  if (L == activePane_) L->setFocus(Qt::OtherFocusReason);
}

void TMain::SelectTab(TVirtualExplorerListviewEx* L, int index) {
  TPaneTabs& t = TabsOf(L);
  if (index < 0 || index >= int(t.tabs.size()) || index == t.current) {
    UpdateTabBar(L);
    return;
  }
  t.tabs[size_t(t.current)] = CaptureTab(L);
  t.current = index;
  ApplyTab(L, t.tabs[size_t(index)]);
  UpdateTabBar(L);
  SetActivePane(L);
}

void TMain::CloseTab(TVirtualExplorerListviewEx* L, int index) {
  TPaneTabs& t = TabsOf(L);
  if (t.tabs.size() < 2 || index < 0 || index >= int(t.tabs.size())) return;
  if (index == t.current) {
    // The tab after it comes in its place (the one before at the end).
    const int next = index + 1 < int(t.tabs.size()) ? index + 1 : index - 1;
    ApplyTab(L, t.tabs[size_t(next)]);
    t.tabs.erase(t.tabs.begin() + index);
    t.current = next > index ? index : next;
  } else {
    t.tabs.erase(t.tabs.begin() + index);
    if (index < t.current) --t.current;
  }
  UpdateTabBar(L);
}

void TMain::StepTab(int step) {
  KeepActivePaneShown();
  TVirtualExplorerListviewEx* L = activePane_;
  if (!L || TabCount(L) < 2) return;
  const int n = TabCount(L);
  SelectTab(L, (CurrentTab(L) + step + n) % n);
  L->setFocus(Qt::OtherFocusReason);
}

void TMain::DropOnTab(TVirtualExplorerListviewEx* L, int index, QDropEvent* event) {
  TPaneTabs& t = TabsOf(L);
  const TNamespace folder =
      index == t.current ? L->RootFolderNamespace() : t.tabs[size_t(index)].view.Folder;
  const QByteArray dir = folder.IsFileSystem() ? folder.RawPath() : QByteArray();
  const PaneCommands::DragOffer offer = PaneCommands::ReadDragOffer(event->mimeData());
  const Qt::DropAction action =
      PaneCommands::DropActionFor(offer, dir, event->modifiers(), event->possibleActions());
  if (action == Qt::IgnoreAction) {
    event->ignore();
    return;
  }
  event->setDropAction(L->Commands()->Drop(offer.files, dir, action));
  event->accept();
}
