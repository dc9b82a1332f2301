// The context menu: the pane it acts on, the "New" submenu and the marks of
// its radio groups.
#include <algorithm>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/shell/view/SysImages.h"
#include "platform/vcl/Exceptions.h"

namespace {

// Template entries the "New" submenu shows at one level; past this many
// they go into sub-menus (a screen of 768 pixels holds about 30 rows).
constexpr int kMostNewEntries = 25;

// A hidden panel keeps the bounds it had when it was shown, and they can
// cover a pane that is on screen now: only shown panels count.
bool OnScreen(const TControl* panel) {
  for (const QWidget* w = panel; w; w = w->parentWidget()) {
    const auto* c = qobject_cast<const TControl*>(w);
    if (!c) break;
    if (!c->Visible()) return false;
  }
  return true;
}

}  // namespace

TVirtualExplorerListviewEx* TMain::PaneAtPoint(int X, int Y) {
  for (size_t i = 0; i < ListViews.size(); ++i) {
    auto* panel = static_cast<TControl*>(ListViews[i]->parentWidget());
    if (!OnScreen(panel)) continue;
    auto* row = panel->parentWidget();
    // The panel's rectangle in screen coordinates; right and bottom edges are outside.
    const QPoint origin = row->mapToGlobal(QPoint(0, 0));
    const int left = origin.x() + panel->Left(), top = origin.y() + panel->Top();
    if (left <= X && X < left + panel->Width() && top <= Y && Y < top + panel->Height())
      return ListViews[i];
  }
  return nullptr;
}

void TMain::PopupMenuPopup(TObject*) {
  const QPoint p = PopupMenu->PopupPoint();
  CurrentListView = PaneAtPoint(p.x(), p.y());
  // No pane under the point: the menu's commands would have nothing to act
  // on, so it does not open (a silent abort).
  if (!CurrentListView) throw EAbort();
  SetActivePane(CurrentListView);

  // The "New" submenu, built afresh: entries first (each takes its template
  // with it), then the component, then the list.
  for (int i = MINew->Count() - 1; i >= 0; --i) MINew->Delete(i);
  delete NewMenu;
  NewMenu = new TVirtualShellNewMenu(this);
  NewMenu->OnCreateNewFile = [this](TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                                    QByteArray& Path, QByteArray& FileName, bool& Allow) {
    NewMenuCreateNewFile(Sender, NewMenuItem, Path, FileName, Allow);
  };
  NewMenu->OnAfterFileCreate = [this](TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                                      const QString& FileName) {
    NewMenuAfterFileCreate(Sender, NewMenuItem, FileName);
  };
  NewMenu->OnCreateEnded = [this](TObject* Sender, const TVirtualShellNewItem* NewMenuItem,
                                  const QString& Message) {
    NewMenuCreateEnded(Sender, NewMenuItem, Message);
  };
  delete NewItemList;
  NewItemList = new TVirtualShellNewItemList;
  NewItemList->SetOwnsObjects(false);
  NewItemList->BuildList();
  NewItemList->StripDuplicates();

  auto fixedEntry = [this](TNewShellKind kind, const QString& caption, int imageIndex) {
    auto* entry = new TVirtualShellNewMenuItem(NewMenu);
    entry->SetNewMenu(NewMenu);
    entry->SetNewMenuItem(new TVirtualShellNewItem(kind, caption));
    entry->SetImageIndex(imageIndex);
    entry->SetCaption(caption);
    MINew->Add(entry);
  };
  fixedEntry(nmk_Folder, QStringLiteral("Folder"), DefaultSystemImageIndex(diNormalFolder));
  fixedEntry(nmk_Shortcut, QStringLiteral("Shortcut"), DefaultSystemImageIndex(diLink));
  auto* line = new TMenuItem(PopupMenu);
  line->SetCaption(QStringLiteral("-"));
  MINew->Add(line);
  // More templates than a screen holds go into sub-menus of a screenful
  // each, named by their first and last captions: every entry stays in
  // reach, in the same order.
  const int count = NewItemList->Count();
  const bool grouped = count > kMostNewEntries;
  TMenuItem* group = nullptr;
  for (int i = 0; i < count; ++i) {
    TVirtualShellNewItem* item = NewItemList->Items(i);
    if (grouped && i % kMostNewEntries == 0) {
      const int last = std::min(count, i + kMostNewEntries) - 1;
      group = new TMenuItem(PopupMenu);
      group->SetCaption(
          QStringLiteral("%1 – %2").arg(item->Caption(), NewItemList->Items(last)->Caption()));
      MINew->Add(group);
    }
    auto* entry = new TVirtualShellNewMenuItem(NewMenu);
    entry->SetNewMenu(NewMenu);
    entry->SetNewMenuItem(item);
    entry->SetImageIndex(item->ImageIndex());
    entry->SetCaption(item->Caption());
    (grouped ? group : MINew)->Add(entry);
  }

  // Links to what is not there cannot be made: offered only with files to link to.
  PasteShortcut1->SetEnabled(PaneCommands::ClipboardHasFiles());

  TVirtualExplorerListviewEx* L = CurrentListView;
  TMenuItem* const styles[] = {MILargeIcons, MISmallIcons, MIList, MIDetails, MIThumbnails};
  const int style = L->ViewStyle();
  if (style >= 0 && style < 5) styles[style]->SetChecked(true);
  const int size = L->Font()->Size();
  (size == 9 ? MITextSizeSmall : size == 11 ? MITextSizeLarge : MITextSizeMedium)->SetChecked(true);
  if (Layout >= 0 && Layout < MILayout->Count()) MILayout->Items(Layout)->SetChecked(true);
  const int column = L->Header()->SortColumn();
  if (column >= 0 && column < L->Header()->Columns()->Count()) {
    const QString caption = L->Header()->Columns()->Items(column)->Text();
    const std::pair<const char*, TMenuItem*> keys[] = {{"Name", MISortByName},
                                                       {"Type", MISortByType},
                                                       {"Size", MISortBySize},
                                                       {"Date Modified", MISortByDateModified}};
    for (const auto& [text, item] : keys) {
      if (caption == QLatin1String(text)) {
        item->SetChecked(true);
        break;
      }
    }
  }
  (L->Header()->SortDirection() == sdAscending ? MISortAscending : MISortDescending)
      ->SetChecked(true);

  // The panes working together need a second pane; the workspaces are read
  // as they are now.
  const bool other = TargetPane() != nullptr;
  for (TMenuItem* mi : {MICopyToTarget, MIMoveToTarget, MICopyToPane, MICompare, MICompareContents,
                        MISynchronise, MILinkPanes, MISwapPanes, MISameFolder})
    mi->SetEnabled(other);
  MISelectMarked->SetEnabled(!L->CompareMarksShown().isEmpty());
  MIClearMarks->SetEnabled(!L->CompareMarksShown().isEmpty());
  MILinkPanes->SetCaption(PaneLinked(L) ? QStringLiteral("Unlink This Pane")
                                        : QStringLiteral("Link with Target Pane"));
  MICloseTab->SetEnabled(TabCount(L) > 1);
  RebuildWorkspaceMenu();
}
