// Comparing the active pane with the target pane, and synchronising them.
// The comparison runs on workers; the panes show its progress in their
// message line (Esc there stops it) and then mark what differs, both at
// once. The synchronisation window previews the plan made from it, and
// applies it through the file-operation queue as one undoable operation.
#include <QPointer>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/model/FolderCompare.h"
#include "platform/shell/view/SyncDialog.h"
#include "platform/vcl/Application.h"

namespace {

// Compares the folders of the active and the target pane, and previews a synchronisation built
// from the result. A comparison is started with the two panes and the expected progress text kept
// in members; the progress and finish handlers read those members to find the panes and to notice
// that a message has gone. A synchronisation reuses the last result if it fits the panes as they
// stand. Otherwise it sets a flag and starts a deep comparison, whose finish handler calls it
// again. Accepting the preview queues the plan, and the panes are compared once more when it has
// run.
QString FolderName(const QByteArray& raw) {
  return DecodeFileName(BaseName(raw).isEmpty() ? raw : BaseName(raw));
}

// "3 only here, 2 newer here, 1 of another size".
QString Summary(const QHash<QByteArray, CompareMarks>& marks) {
  int only = 0, newer = 0, older = 0, size = 0, content = 0, inside = 0, kind = 0;
  for (CompareMarks m : marks) {
    // The tests are independent, not a chain: one item that is both newer and of another size
    // gives "1 newer here, 1 of another size", so the numbers can add up to more than the marked
    // items.
    if (m & kCompareOnlyHere) ++only;
    if (m & kCompareNewer) ++newer;
    if (m & kCompareOlder) ++older;
    if (m & kCompareSizeDiffers) ++size;
    if (m & kCompareContentDiffers) ++content;
    if (m & kCompareDiffersInside) ++inside;
    if (m & kCompareKindDiffers) ++kind;
  }
  QStringList parts;
  if (only) parts << TMain::tr("%1 only here").arg(only);
  if (newer) parts << TMain::tr("%1 newer here").arg(newer);
  if (older) parts << TMain::tr("%1 older here").arg(older);
  if (size) parts << TMain::tr("%1 of another size").arg(size);
  if (content) parts << TMain::tr("%1 of other content").arg(content);
  if (kind) parts << TMain::tr("%1 a folder against a file").arg(kind);
  if (inside) parts << TMain::tr("%1 folders whose items differ").arg(inside);
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// Created on first use and then kept, so the two signals are connected once however many
// comparisons run.
FolderCompare* TMain::Comparison() {
  if (!comparison_) {
    comparison_ = new FolderCompare(this);
    connect(comparison_, &FolderCompare::progressed, this,
            [this](const CompareProgress& p) { ShowCompareProgress(p.done, p.total, p.hashing); });
    connect(comparison_, &FolderCompare::finished, this,
            [this](std::shared_ptr<const CompareResult> r) { CompareFinished(std::move(r)); });
  }
  return comparison_;
}

void TMain::CompareWithTarget(bool deep) {
  KeepActivePaneShown();
  TVirtualExplorerListviewEx* left = activePane_;
  TVirtualExplorerListviewEx* right = targetPane_;
  if (!left) return;
  if (!right) {
    left->ShowMessage(tr("There is no other pane to compare with: choose a layout of two panes "
                         "or more."),
                      false);
    return;
  }
  const QByteArray a = left->Model()->RawDirectory(), b = right->Model()->RawDirectory();
  if (a.isEmpty() || b.isEmpty()) {
    (a.isEmpty() ? left : right)
        ->ShowMessage(tr("Only folders on disk can be compared: open one in both panes."), true);
    return;
  }
  // Every pane loses its marks, not just these two, so marks from an earlier pair cannot be taken
  // for results of this one.
  for (TVirtualExplorerListviewEx* L : ListViews) L->ClearCompareMarks();
  compareLeft_ = left;
  compareRight_ = right;
  CompareOptions options;
  options.recursive = deep;
  options.content = deep;
  compareProgressText_ =
      tr("Comparing “%1” with “%2”… (Esc stops)").arg(FolderName(a), FolderName(b));
  // Both panes must show exactly the text held in compareProgressText_ before the start, because
  // the progress handler takes any difference for a request to stop.
  left->ShowMessage(compareProgressText_, false);
  right->ShowMessage(compareProgressText_, false);
  Comparison()->Start(a, b, options);
}

void TMain::ShowCompareProgress(qint64 done, qint64 total, bool hashing) {
  if (!compareLeft_ || !compareRight_) return;
  // Esc in either pane takes the message away: the comparison stops.
  if (compareLeft_->MessageText() != compareProgressText_ ||
      compareRight_->MessageText() != compareProgressText_) {
    comparison_->Cancel();
    return;
  }
  const QString text = hashing ? tr("Comparing contents: %1 of %2 read… (Esc stops)")
                                     .arg(FormatDataSize(done), FormatDataSize(total))
                               : tr("Comparing: %1 items looked at… (Esc stops)").arg(done);
  // The expected text changes together with both messages; if it kept the old wording, the next
  // progress report would find a mismatch and cancel the comparison.
  compareProgressText_ = text;
  compareLeft_->ShowMessage(text, false);
  compareRight_->ShowMessage(text, false);
}

void TMain::CompareFinished(std::shared_ptr<const CompareResult> result) {
  TVirtualExplorerListviewEx* left = compareLeft_;
  TVirtualExplorerListviewEx* right = compareRight_;
  if (!left || !right) return;
  if (result->cancelled) {
    // A stopped comparison also drops the synchronisation waiting for it, which would otherwise
    // open after some later comparison.
    syncAfterCompare_ = false;
    // A pane that has since shown another message keeps it, unless it is the active one, which is
    // told in any case.
    for (TVirtualExplorerListviewEx* L : {left, right})
      if (L->MessageText() == compareProgressText_ || L == activePane_)
        L->ShowMessage(tr("The comparison was stopped."), false);
    return;
  }
  // The panes may have moved on meanwhile: marks only for the folders compared.
  if (left->Model()->RawDirectory() != result->leftDir ||
      right->Model()->RawDirectory() != result->rightDir) {
    left->ClearMessage();
    right->ClearMessage();
    return;
  }
  const QHash<QByteArray, CompareMarks> a = result->TopMarks(true), b = result->TopMarks(false);
  left->SetCompareMarks(a);
  right->SetCompareMarks(b);
  const QString keys = KeyMap::NativeText(keyMap_.Keys(QStringLiteral("SelectMarkedKey")));
  // Each side gets its own message. Items may differ while one side has no marks, so an empty
  // result and an empty set of marks are worded differently.
  for (auto [L, marks] : {std::pair{left, a}, std::pair{right, b}}) {
    if (result->items.isEmpty())
      L->ShowMessage(tr("The folders are alike."), false);
    else if (marks.isEmpty())
      L->ShowMessage(tr("Nothing here that the other pane lacks or has older."), false);
    else
      L->ShowMessage(
          tr("Marked: %1.%2")
              .arg(Summary(marks), keys.isEmpty() ? QString() : tr(" %1 selects them.").arg(keys)),
          false);
  }
  // Comes after the summaries, so the first error is what the left pane ends up showing.
  if (!result->errors.isEmpty()) left->ShowMessage(result->errors.first(), true);
  if (syncAfterCompare_) {
    // Cleared before the call, since SynchroniseWithTarget may set the flag again and start
    // another comparison; clearing it afterwards would lose that request.
    syncAfterCompare_ = false;
    SynchroniseWithTarget();
  }
}

void TMain::SelectMarkedItems() {
  KeepActivePaneShown();
  int n = 0;
  // Only panes on show are selected in, while clearing marks goes through all of them.
  for (TVirtualExplorerListviewEx* L : ShownPanes()) n += L->SelectMarked();
  if (n == 0 && activePane_)
    activePane_->ShowMessage(tr("Nothing is marked: compare with the target pane first."), false);
}

void TMain::ClearCompareMarks() {
  for (TVirtualExplorerListviewEx* L : ListViews) L->ClearCompareMarks();
}

QWidget* TMain::SyncWindow() const {
  return syncWindow_;
}

// Can take two passes: without a fitting result it only starts a comparison and returns, and the
// preview opens when CompareFinished calls it again.
void TMain::SynchroniseWithTarget() {
  KeepActivePaneShown();
  TVirtualExplorerListviewEx* left = activePane_;
  TVirtualExplorerListviewEx* right = targetPane_;
  if (!left || !right) {
    if (left) left->ShowMessage(tr("There is no other pane to synchronise with."), false);
    return;
  }
  const std::shared_ptr<const CompareResult> last = comparison_ ? comparison_->Result() : nullptr;
  // From the comparison of these two folders, in this order; else one of
  // their whole trees first (a synchronisation looks into sub-folders).
  if (!last || last->leftDir != left->Model()->RawDirectory() ||
      last->rightDir != right->Model()->RawDirectory() || compareLeft_ != left ||
      compareRight_ != right || !last->options.recursive) {
    syncAfterCompare_ = true;
    CompareWithTarget(true);
    return;
  }
  if (syncWindow_) syncWindow_->close();
  auto* dialog = new TSyncDialog(last, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  syncWindow_ = dialog;
  // The queued operation can outlast a pane, so the callbacks hold guarded pointers and test them
  // before use.
  const QPointer<TVirtualExplorerListviewEx> from = left, to = right;
  connect(dialog, &QDialog::accepted, this, [this, dialog, from, to] {
    RunHandler([&] {
      if (!from || !to) return;
      // Copied out now because the completion callback runs later, when the dialog, which deletes
      // itself on closing, may be gone.
      const QByteArray a = dialog->Plan().LeftDir(), b = dialog->Plan().RightDir();
      // Compared again once done, so that the marks show what is left.
      from->Commands()->Synchronise(
          dialog->Plan().Request(), [this, from, to, a, b](const FileOpResult&) {
            // CompareWithTarget works on whichever panes are active and target at that moment, so
            // it runs only if both the folders and the roles are unchanged.
            if (from && to && from->Model()->RawDirectory() == a &&
                to->Model()->RawDirectory() == b && activePane_ == from && targetPane_ == to)
              CompareWithTarget(true);
          });
    });
  });
  QRect r(QPoint(), dialog->size());
  r.moveCenter(frameGeometry().center());
  dialog->move(r.topLeft());
  // Returns at once; the choice arrives through the accepted signal connected above.
  dialog->open();
}
