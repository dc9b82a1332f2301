// Linked browsing: panes linked together go into the sub-folder of the same
// relative path when one of them enters a sub-folder (a pane without it
// says so and stays), and up as many levels when one goes up. Whether the
// sub-folder exists is looked at on a worker.

#include <QIcon>

#include "mainwindow/MainImpl.h"
#include "mainwindow/PaneTabs.h"
#include "mainwindow/Panes.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/LinkedPaths.h"

bool TMain::PaneLinked(const TVirtualExplorerListviewEx* L) const {
  return linked_.contains(L);
}

void TMain::SetPaneLinked(TVirtualExplorerListviewEx* L, bool linked) {
  if (!L) return;
  stayed_.erase(L);
  if (linked) {
    linked_.insert(L);
  } else {
    linked_.remove(L);
    // A pane linked to nothing else is linked to nothing.
    if (linked_.size() == 1) linked_.clear();
  }
  for (const TPaneMembers& p : kPanes)
    (this->*p.CB)->SetLinkedMark(linked_.size() > 1 && linked_.contains(this->*p.LV));
}

void TMain::ToggleLinkWithTarget() {
  KeepActivePaneShown();
  TVirtualExplorerListviewEx* L = activePane_;
  if (!L) return;
  if (PaneLinked(L)) {
    SetPaneLinked(L, false);
    L->ShowMessage(tr("This pane browses on its own again."), false);
    return;
  }
  if (!targetPane_) {
    L->ShowMessage(tr("There is no other pane to link with."), false);
    return;
  }
  SetPaneLinked(targetPane_, true);
  SetPaneLinked(L, true);
  const QString text =
      tr("Linked with pane %1: entering a folder or going up here does the same there.")
          .arg(PaneNumber(targetPane_));
  L->ShowMessage(text, false);
}

void TMain::PaneFolderChanged(TVirtualExplorerListviewEx* L, const TNamespace& folder) {
  const TNamespace before = shownFolder_[L];
  shownFolder_[L] = folder;
  if (const auto it = tabs_.find(L); it != tabs_.end() && it->second->bar) UpdateTabBar(L);
  // A pane taken along by a linked one does not take the others along again.
  if (const auto it = following_.find(L); it != following_.end()) {
    const bool asked = it->second == folder;
    following_.erase(it);
    if (asked) return;
  }
  // A pane moved by the user is in step from where it is now.
  stayed_.erase(L);
  if (switchingTab_ || !linked_.contains(L) || before == folder) return;
  FollowLinkedPanes(L, before, folder);
}

void TMain::FollowLinkedPanes(TVirtualExplorerListviewEx* L, const TNamespace& from,
                              const TNamespace& to) {
  if (!from.IsFileSystem() || !to.IsFileSystem()) return;
  const LinkedStep step = LinkedStepOf(from.RawPath(), to.RawPath());
  if (step.kind == LinkedStep::None) return;
  for (TVirtualExplorerListviewEx* P : ShownPanes()) {
    if (P == L || !linked_.contains(P)) continue;
    const TNamespace there = P->RootFolderNamespace();
    if (!there.IsFileSystem()) continue;
    QByteArray target;
    if (const auto it = stayed_.find(P); it != stayed_.end()) {
      // The pane stayed behind in a folder the leader left: it is in step
      // again when the leader comes back there, and goes up with it only
      // past that folder.
      const QByteArray back = it->second.RawPath();
      const LinkedStep below = LinkedStepOf(back, to.RawPath());
      if (below.kind == LinkedStep::Enter) continue;  // still deeper than the pane
      stayed_.erase(it);
      if (below.kind != LinkedStep::Up) continue;  // back where it stayed, or elsewhere
      target = LinkedTarget(there.RawPath(), below);
      if (target.isEmpty()) continue;
      const TNamespace up = TNamespace::FromPath(target);
      following_[P] = up;
      P->BrowseTo(up);
      continue;
    }
    target = LinkedTarget(there.RawPath(), step);
    if (target.isEmpty()) continue;
    if (step.kind == LinkedStep::Up) {
      const TNamespace up = TNamespace::FromPath(target);
      following_[P] = up;
      P->BrowseTo(up);
      continue;
    }
    // Into a sub-folder only where it is one; looked at off the GUI thread.
    const quint64 generation = ++linkGeneration_;
    linkChecks_[generation] = {QPointer<TVirtualExplorerListviewEx>(P), there, from};
    StartWorker([channel = linkChannel_, generation, target] {
      const bool exists = TNamespace::FromPath(target).IsFolder();
      channel->PostTo(&TMain::LinkedFolderChecked, generation, target, exists);
    });
  }
}

void TMain::LinkedFolderChecked(quint64 generation, QByteArray rawPath, bool exists) {
  const auto it = linkChecks_.find(generation);
  if (it == linkChecks_.end()) return;
  const QPointer<TVirtualExplorerListviewEx> P = it->second.pane;
  const TNamespace asked = it->second.there;
  const TNamespace leader = it->second.leader;
  linkChecks_.erase(it);
  // The pane moved on meanwhile: the answer is for a folder it left.
  if (!P || P->RootFolderNamespace() != asked || !linked_.contains(P)) return;
  if (!exists) {
    stayed_[P] = leader;
    P->ShowMessage(tr("There is no folder “%1” here: this linked pane stays where it is.")
                       .arg(DecodeFileName(BaseName(rawPath))),
                   false);
    return;
  }
  const TNamespace folder = TNamespace::FromPath(rawPath);
  following_[P] = folder;
  P->BrowseTo(folder);
}
